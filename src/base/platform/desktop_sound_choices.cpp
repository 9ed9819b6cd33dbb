#include "base/platform/completion_sound.h"

// GLib names a struct member "signals", which Qt's keyword macro would rewrite.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

DesktopSoundChoices desktopSoundChoices()
{
    DesktopSoundChoices choices;
    // Looked up first: GSettings aborts the program when asked for a schema that is not
    // installed (a desktop without gsettings-desktop-schemas).
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return choices;
    const std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> schema(
        g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE), &g_settings_schema_unref);
    if (!schema || !g_settings_schema_has_key(schema.get(), "event-sounds")
        || !g_settings_schema_has_key(schema.get(), "theme-name"))
        return choices;
    const std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(
        g_settings_new_full(schema.get(), nullptr, nullptr), &g_object_unref);
    choices.eventSounds = g_settings_get_boolean(settings.get(), "event-sounds");
    const std::unique_ptr<gchar, decltype(&g_free)> theme(g_settings_get_string(settings.get(), "theme-name"), &g_free);
    choices.theme = QString::fromUtf8(theme.get()).trimmed();
    return choices;
}

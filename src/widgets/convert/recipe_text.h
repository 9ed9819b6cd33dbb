#pragma once

#include "models/enums.h"

#include <QList>
#include <QString>

#include <optional>

struct ConvertSettings;

// What the convert page says about a recipe: the quick presets' chips and descriptions, the
// kind of work a recipe is.
namespace recipetext {

struct PresetText
{
    ConvertPreset preset;
    QString label;
    QString iconName;
    QString description;
};
// In the order the chips are shown.
const QList<PresetText> &presets();
const PresetText &presetText(ConvertPreset preset);

struct Workflow
{
    QString label;
    QString description;
    QString iconName;
};
Workflow workflow(const ConvertSettings &settings);

// The containers offered as chips, video first.
const QList<ContainerFormat> &videoContainers();
const QList<ContainerFormat> &audioContainers();
// "MP4" and beside it "MP4", "MPEG-TS" and "TS": the primary extension without its dot.
QString extensionTag(ContainerFormat format);

} // namespace recipetext

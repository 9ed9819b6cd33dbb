#include "cli/convert_recipe.h"

#include "cli/convert_options.h"
#include "context/app_context.h"
#include "providers/convert_provider.h"
#include "providers/settings_provider.h"

ConvertProvider &prepareConvertRecipe(AppContext &context, const ConvertOptions &options)
{
    auto &convert = context.providers().get<ConvertProvider>();
    convert.applySettings(options.settings);
    // The folder chosen in the settings stands in when the command line names none.
    convert.setOutputDirectory(options.outputDirectory
                                   ? options.outputDirectory
                                   : context.providers().get<SettingsProvider>().defaultOutputDirectory());
    return convert;
}

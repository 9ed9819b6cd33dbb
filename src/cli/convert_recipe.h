#pragma once

class AppContext;
class ConvertProvider;
struct ConvertOptions;

// The conversion state made ready as the command line asks: its recipe, and its output folder
// (the one named, else the settings' default folder, else beside each input). Converting and
// printing commands both start here, so both name their outputs the same way.
ConvertProvider &prepareConvertRecipe(AppContext &context, const ConvertOptions &options);

// The last mapping of an import for each folder of CSV files, kept per user beside Graph.ini
// ($XDG_CONFIG_HOME/fenoris/Imports.json, graphini.h), so that the import dialog offers it again when
// files of that folder are imported next. A mapping is what the dialog's fields hold: the expressions,
// the condition, how repeats are resolved, the code page and the missing-value text.
//
// The file is JSON written whole by the program: {"version": 1, "imports": [{"folder": "/abs/dir",
// "plot": "quadrat", ..., "duplicates": "agree", "encoding": "Windows-1250", "missing": "NA", "x": "gx",
// "y": "gy", "geographic": false}, ...]}, newest first ("x", "y" and "geographic" may be missing: a
// mapping kept by an older version has no positions). It is read back as input: anything else in it (another
// shape, a value that is not a text, a text with control characters or longer than a field holds, an unknown
// mode of repeats, a folder that is no absolute path, a folder twice) makes the whole file refused.
#pragma once

#include "model/import/csvimport.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace app {

inline constexpr const char *kImportMemoryName = "Imports.json";
// The folders kept; the oldest beyond them is forgotten.
inline constexpr std::size_t kRememberedFolders = 20;
// The longest text of a field, as a one-line edit holds it.
inline constexpr int kMaxRememberedText = 32767;

struct RememberedImport
{
    QString folder; // absolute, as QFileInfo::absolutePath gives it
    // The mapping; files, table, replace and names are not kept.
    model::ImportSettings settings;
};

// The file in the user's configuration folder.
std::filesystem::path importMemoryPath(const std::filesystem::path &configDir);

// The mappings of the file, newest first; none when it does not exist. Throws common::FileError when
// it cannot be read, common::DataError naming the file and what is wrong with it when it is not what
// rememberImport writes.
std::vector<RememberedImport> loadRememberedImports(const std::filesystem::path &file);

// The folder's mapping; nothing when the folder has none.
std::optional<model::ImportSettings> rememberedImport(const std::vector<RememberedImport> &imports,
                                                     const QString &folder);

// Puts the folder's mapping first, drops its older one and the oldest beyond kRememberedFolders (and
// beyond what a settings file may hold), and replaces the file whole, its folder created when
// missing. A file that cannot be read back is replaced. Throws common::DataError when a text would not
// be read back (longer than kMaxRememberedText, a control character; nothing written),
// common::FileError when the file cannot be written (the old one kept).
void rememberImport(const std::filesystem::path &file, const QString &folder,
                    const model::ImportSettings &settings);

} // namespace app

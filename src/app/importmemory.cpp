// The last import mapping per folder: reading it back checked, writing it whole.
#include "app/importmemory.h"

#include "common/error.h"
#include "common/replacingfile.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <array>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr int kVersion = 1;
// The modes of model::Duplicates in its order, as "fenoris-cli import --duplicates" names them.
const std::array<const char *, 4> kDuplicates = {"refuse", "agree", "first", "last"};

// The texts of a mapping by their keys in the file.
struct Field
{
    const char *key;
    std::string model::ImportSettings::*member;
};
const Field kFields[] = {
    {"plot", &model::ImportSettings::plot},         {"tree", &model::ImportSettings::tree},
    {"species", &model::ImportSettings::species},   {"year", &model::ImportSettings::year},
    {"value", &model::ImportSettings::value},       {"dbh", &model::ImportSettings::dbh},
    {"height", &model::ImportSettings::height},     {"where", &model::ImportSettings::condition},
    {"encoding", &model::ImportSettings::encoding}, {"missing", &model::ImportSettings::missing},
};
// Kept when a mapping gives them; read when an entry has them.
const Field kPositionFields[] = {{"x", &model::ImportSettings::x}, {"y", &model::ImportSettings::y}};

bool fitsField(const QString &text)
{
    if (text.size() > kMaxRememberedText) return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// A text of the entry at `index`; throws what is wrong with it.
QString text(const QJsonObject &entry, const char *key, qsizetype index)
{
    const QJsonValue value = entry.value(key);
    const QString where = QString("entry %1, \"%2\"").arg(index + 1).arg(key);
    if (!value.isString()) throw common::DataError((where + " is not a text").toStdString());
    if (!fitsField(value.toString()))
        throw common::DataError((where + " holds a control character or is too long").toStdString());
    return value.toString();
}

RememberedImport entryOf(const QJsonValue &value, qsizetype index)
{
    if (!value.isObject())
        throw common::DataError("entry " + std::to_string(index + 1) + " is not an object");
    const QJsonObject entry = value.toObject();
    RememberedImport remembered;
    remembered.folder = text(entry, "folder", index);
    if (remembered.folder.isEmpty() || !QDir::isAbsolutePath(remembered.folder))
        throw common::DataError("entry " + std::to_string(index + 1) + " names no absolute folder");
    for (const Field &field : kFields)
        remembered.settings.*field.member = text(entry, field.key, index).toStdString();
    if (QString::fromStdString(remembered.settings.encoding).trimmed().isEmpty())
        throw common::DataError("entry " + std::to_string(index + 1) + " names no code page");
    const QString duplicates = text(entry, "duplicates", index);
    const auto mode = std::find(kDuplicates.begin(), kDuplicates.end(), duplicates.toStdString());
    if (mode == kDuplicates.end())
        throw common::DataError("entry " + std::to_string(index + 1) + " has an unknown \"duplicates\"");
    remembered.settings.duplicates = static_cast<model::Duplicates>(mode - kDuplicates.begin());
    // The trees' positions came later: a mapping kept before has none.
    for (const Field &field : kPositionFields)
        if (entry.contains(field.key))
            remembered.settings.*field.member = text(entry, field.key, index).toStdString();
    if (entry.contains("geographic")) {
        if (!entry.value("geographic").isBool())
            throw common::DataError("entry " + std::to_string(index + 1) +
                                    ", \"geographic\" is not true or false");
        remembered.settings.geographic = entry.value("geographic").toBool();
    }
    return remembered;
}

std::vector<RememberedImport> parse(const std::string &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
    if (error.error != QJsonParseError::NoError)
        throw common::DataError("it is not JSON: " + error.errorString().toStdString());
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value("version").toInt(-1) != kVersion ||
        !root.value("imports").isArray())
        throw common::DataError("it is not a list of imports of version " + std::to_string(kVersion));
    const QJsonArray imports = root.value("imports").toArray();
    if (static_cast<std::size_t>(imports.size()) > kRememberedFolders)
        throw common::DataError("it holds more than " + std::to_string(kRememberedFolders) + " folders");
    std::vector<RememberedImport> out;
    QSet<QString> folders;
    for (qsizetype i = 0; i < imports.size(); ++i) {
        out.push_back(entryOf(imports.at(i), i));
        if (folders.contains(out.back().folder))
            throw common::DataError("entry " + std::to_string(i + 1) + " names a folder again");
        folders.insert(out.back().folder);
    }
    return out;
}

QJsonObject objectOf(const RememberedImport &remembered)
{
    QJsonObject entry;
    entry.insert("folder", remembered.folder);
    for (const Field &field : kFields)
        entry.insert(field.key, QString::fromStdString(remembered.settings.*field.member));
    entry.insert("duplicates", kDuplicates.at(static_cast<std::size_t>(remembered.settings.duplicates)));
    for (const Field &field : kPositionFields)
        entry.insert(field.key, QString::fromStdString(remembered.settings.*field.member));
    entry.insert("geographic", remembered.settings.geographic);
    return entry;
}

std::string bytesOf(const std::vector<RememberedImport> &imports)
{
    QJsonArray array;
    for (const RememberedImport &remembered : imports)
        array.append(objectOf(remembered));
    QJsonObject root;
    root.insert("version", kVersion);
    root.insert("imports", array);
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

fs::path importMemoryPath(const fs::path &configDir)
{
    return configDir / kImportMemoryName;
}

std::vector<RememberedImport> loadRememberedImports(const fs::path &file)
{
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    const std::string bytes = common::readTextFile(file.string());
    try {
        return parse(bytes);
    } catch (const common::DataError &e) {
        throw common::DataError("The import settings kept in " + file.string() +
                                " cannot be used: " + e.what());
    }
}

std::optional<model::ImportSettings> rememberedImport(const std::vector<RememberedImport> &imports,
                                                     const QString &folder)
{
    for (const RememberedImport &remembered : imports)
        if (remembered.folder == folder) return remembered.settings;
    return std::nullopt;
}

void rememberImport(const fs::path &file, const QString &folder, const model::ImportSettings &settings)
{
    RememberedImport newest{folder, settings};
    // Kept only as it would be read back.
    bool fits = fitsField(folder) && QDir::isAbsolutePath(folder);
    for (const Field &field : kFields)
        fits = fits && fitsField(QString::fromStdString(settings.*field.member));
    if (!fits)
        throw common::DataError(
            "The import settings cannot be kept: a text is too long or holds a control character");
    std::vector<RememberedImport> imports{newest};
    try {
        for (RememberedImport &older : loadRememberedImports(file))
            if (older.folder != folder && imports.size() < kRememberedFolders)
                imports.push_back(std::move(older));
    } catch (const common::Error &) {
        // A file that cannot be read back is replaced by the newest mapping alone.
    }
    std::string bytes = bytesOf(imports);
    while (bytes.size() > common::kMaxTextFileBytes && imports.size() > 1) {
        imports.pop_back();
        bytes = bytesOf(imports);
    }
    if (bytes.size() > common::kMaxTextFileBytes)
        throw common::DataError("The import settings cannot be kept: they are too long");
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    common::ReplacingFile replacing(file.string());
    replacing.write(bytes);
    replacing.commit();
}

} // namespace app

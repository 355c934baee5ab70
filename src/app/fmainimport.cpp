// The main window's "Open table" and "Import table": another table opened in place of the one open,
// or long CSV files imported into one in the import dialog and opened.
#include "app/fmain.h"

#include "app/datapage.h"
#include "app/errorhandler.h"
#include "app/fimport.h"
#include "app/importmemory.h"
#include "app/mainpage.h"

#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

#include <algorithm>

namespace app {

namespace {

// A table, or CSV files to import: both are offered from the start.
const char *const kOpenFilter =
    "DBF table or CSV files (*.dbf *.csv);;DBF table (*.dbf);;CSV files (*.csv);;all files (*)";

bool isCsv(const QString &file)
{
    return QFileInfo(file).suffix().compare("csv", Qt::CaseInsensitive) == 0;
}

} // namespace

QString TFormMain::tableDir() const
{
    // Where the program was last pointed: beside the open table.
    return m_state.dataDir().empty() ? m_env.openDir : QFile::decodeName(m_state.dataDir().c_str());
}

bool TFormMain::mayLeaveTable(const QString &anyway)
{
    // Years and roles not saved by Set OK would be lost with the table.
    if (TabSheetMain->setupUnsaved() &&
        m_dialogs.message(MessageKind::Confirmation,
                          "The survey years and roles in the field grid are not saved beside the table "
                          "(Set OK saves them). " +
                              anyway,
                          Button::Yes | Button::No) != Button::Yes)
        return false;
    // An edited row of the data table is stored, or the user decides to lose it.
    return TabSheetData->storeEdits() ||
           m_dialogs.message(MessageKind::Confirmation,
                             "The changes of the edited row of the data table were not stored. " + anyway,
                             Button::Yes | Button::No) == Button::Yes;
}

void TFormMain::BtnOpenClick()
{
    if (!mayLeaveTable("Open another table anyway?")) return;
    chooseTable(tableDir());
}

void TFormMain::BtnImportClick()
{
    if (!mayLeaveTable("Import another table anyway?")) return;
    importTable({}, tableDir());
}

bool TFormMain::chooseTable(const QString &startDir)
{
    for (;;) {
        const auto files = m_dialogs.openFiles("Open", kOpenFilter, startDir);
        if (!files) return false;
        if (std::all_of(files->begin(), files->end(), isCsv)) {
            if (importTable(*files, startDir)) return true;
            continue;
        }
        if (files->size() != 1) {
            m_dialogs.error("Choose one table to open, or CSV files to import.");
            continue;
        }
        openTableFile(files->first());
        m_state.FixedSpecies.clear();
        returnToMainPage();
        return true;
    }
}

bool TFormMain::importTable(const QStringList &files, const QString &startDir)
{
    TFormImport dialog(m_dialogs, startDir, importMemoryPath(m_env.configDir), this);
    // Files that cannot be read are told, and the dialog opens to choose others.
    if (!files.isEmpty()) runGuarded(m_dialogs, [&] { dialog.chooseFiles(files); });
    if (m_dialogs.runModal(dialog) != QDialog::Accepted) return false;
    openTableFile(dialog.table());
    m_state.FixedSpecies.clear();
    returnToMainPage();
    // The importer wrote the years and roles side files that the table has just been opened with.
    TabSheetMain->BtnSetOKClick();
    return true;
}

} // namespace app

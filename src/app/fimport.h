// "Import table": long CSV files of tree observations made into a data table (model::importCsv) from
// the window, with the settings of "fenoris-cli import" as fields: each an SQL expression over the
// files' columns, explained by a line of help, examples in the empty fields and tooltips; the
// columns listed, a double-click (or Enter) inserting a name into the field last edited; the fields
// filled as at the last import from the same folder (importmemory.h) or from the roles the column
// names suggest; a preview of the first rows with the species codes the table will hold, the table
// name asked for, the summary shown. The dialog lives for one import; a fault keeps it open with
// everything typed in it, and its messages name the fields as they are labelled.
#pragma once

#include "model/import/csvimport.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace app {

class Dialogs;

class TFormImport : public QDialog
{
    Q_OBJECT
public:
    // startDir: where the CSV open dialog starts; memoryFile: where the last mapping of each folder is
    // kept (importmemory.h), none when empty.
    TFormImport(Dialogs &dialogs, QString startDir, std::filesystem::path memoryFile = {},
                QWidget *parent = nullptr);

    // The settings as the fields give them; files and table as chosen.
    model::ImportSettings settings() const;
    // Takes the CSV files as if chosen by "CSV files...": lists them and the first one's columns, and
    // fills the fields still as the dialog opened them with the mapping of the last import from the
    // first file's folder, or else the expression fields with those the column names suggest
    // (model::suggestImportExpressions). A kept mapping that cannot be read is told as a warning and
    // not used. Throws common::Error when the first file's header cannot be read; nothing changes then.
    void chooseFiles(const QStringList &files);
    // The table written, once the dialog closed with OK.
    QString table() const { return m_table; }

    static constexpr std::size_t kPreviewRows = 20;

private:
    // Asks for the CSV files and takes them (chooseFiles). Nothing changes when the user cancels.
    void BtnFilesClick();
    // A double-click or Enter on a column: its name (columnExpression) inserted at the cursor of the
    // expression field last edited, and the focus back in that field.
    void ListColumnsDblClick();
    // Fills GridPreview with the first kPreviewRows rows of the table (model::previewCsv) and
    // LabelPreview with what the import would say of it, under a progress window. Throws what the
    // import throws (a bad expression, headers that differ), the grid emptied.
    void BtnPreviewClick();
    // Asks for the table's name (the save dialog asks before a table is replaced), imports under a
    // progress window, shows the summary, keeps the mapping for the files' folder (a mapping that
    // cannot be kept is told; the table stands) and closes with OK. A cancel of the save dialog or of
    // the run keeps the dialog open; so does a fault, which is thrown.
    void BtnImportClick();

    QPushButton *BtnFiles;
    QListWidget *ListFiles;
    QLabel *LabelColumns;
    QListWidget *ListColumns;
    QLabel *LabelPlot;
    QLineEdit *EditPlot;
    QLabel *LabelTree;
    QLineEdit *EditTree;
    QLabel *LabelSpecies;
    QLineEdit *EditSpecies;
    QLabel *LabelYear;
    QLineEdit *EditYear;
    QLabel *LabelValue;
    QLineEdit *EditValue;
    QLabel *LabelDbh;
    QLineEdit *EditDbh;
    QLabel *LabelHeight;
    QLineEdit *EditHeight;
    QLabel *LabelWhere;
    QLineEdit *EditWhere;
    QLabel *LabelX;
    QLineEdit *EditX;
    QLabel *LabelY;
    QLineEdit *EditY;
    QCheckBox *CheckGeographic;
    QLabel *LabelDuplicates;
    QComboBox *CBDuplicates;
    QLabel *LabelEncoding;
    QLineEdit *EditEncoding;
    QLabel *LabelMissing;
    QLineEdit *EditMissing;
    QPushButton *BtnPreview;
    QTableWidget *GridPreview;
    QLabel *LabelPreview;
    QScrollArea *ScrollPreview;
    QLabel *LabelHelp;
    QLabel *LabelFilled;
    QPushButton *BtnImport;
    QPushButton *BtnCancel;

    QLayout *createFilesColumn();
    QLayout *createColumnsColumn();
    QLayout *createSettingsGrid();
    void explainFields();
    void setTabChain();
    // The expression fields with their labels, in the order of the command line's options.
    std::vector<std::pair<QLineEdit *, QLabel *>> expressionFields() const;
    // Fills the fields still as the dialog opened them.
    void fillUntouched(const model::ImportSettings &mapping);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showPreview(const model::ImportPreview &preview, const std::vector<std::string> &warnings);

    Dialogs &m_dialogs;
    QString m_startDir;
    std::filesystem::path m_memoryFile;
    // The expression field a column name goes into.
    QLineEdit *m_target = nullptr;
    QStringList m_files;
    QString m_table;
};

} // namespace app

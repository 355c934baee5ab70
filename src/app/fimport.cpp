// The "Import table" dialog.
#include "app/fimport.h"

#include "app/dialogs.h"
#include "app/errorhandler.h"
#include "app/importmemory.h"
#include "app/named.h"
#include "common/error.h"
#include "common/messagesink.h"
#include "data/codepage.h"
#include "data/csvreader.h"
#include "model/import/suggest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace app {

namespace {

const char *const kCsvFilter = "CSV file (*.csv);;all files (*)";
const char *const kTableFilter = "DBF table (*.dbf);;all files (*)";
// The code page the dialog offers for files that are not UTF-8.
const char *const kOpenedEncoding = "Windows-1250";

std::filesystem::path pathOf(const QString &file)
{
    return QFile::encodeName(file).toStdString();
}

std::string textOf(const QLineEdit *edit)
{
    return edit->text().trimmed().toStdString();
}

// The warnings the run told, then its own lines.
QString lines(const std::vector<std::string> &warnings, const std::vector<std::string> &summary)
{
    QStringList text;
    for (const std::string &line : warnings)
        text << QString::fromStdString(line);
    if (!warnings.empty()) text << QString();
    for (const std::string &line : summary)
        text << QString::fromStdString(line);
    return text.join('\n');
}

// "Species: CACA, CAGL, CATO": every code the table will hold, as the statistics will store them.
std::string speciesLine(const std::vector<std::string> &species)
{
    std::string line = "Species (" + std::to_string(species.size()) + "): ";
    for (std::size_t i = 0; i < species.size(); ++i)
        line += (i == 0 ? "" : ", ") + species[i];
    if (species.empty()) line += "none";
    return line;
}

// What each expression field is for and an example, as its placeholder and tooltip show them.
struct FieldHint
{
    const char *name;
    const char *example;
    const char *tooltip;
};
const FieldHint kHints[] = {
    {"EditPlot", "e.g. quadrat", "The plot of a row: a column, or an expression such as 'P' || plot_no"},
    {"EditTree", "e.g. tag", "The tree of a row, unique within its plot: a column such as tag"},
    {"EditSpecies", "e.g. upper(sp)", "The species code of a row, kept whole: a column, or upper(sp)"},
    {"EditYear", "e.g. survey_year",
     "The survey year of a row, a whole number: a column, or substr(date, 1, 4)"},
    {"EditValue", "e.g. 100 - percent_of_crown_living",
     "The defoliation of a row in per cent, blank for none: an expression such as 100 - crown_living, or "
     "CASE WHEN status LIKE 'D%' THEN 100 WHEN status = 'A' THEN 100 - crown_living END"},
    {"EditDbh", "e.g. dbh_mm / 10.0 (empty: no DBH)",
     "The DBH of a row, a number: a column, or dbh_mm / 10.0; left out of the table when empty"},
    {"EditHeight", "e.g. ht (empty: no height)",
     "The height of a row, a number: a column such as ht; left out of the table when empty"},
    {"EditX", "e.g. gx (empty: no map)",
     "A tree's position east, in metres of a projected system (or its longitude): each plot's mean "
     "position is kept beside the table for the report's map of the plots"},
    {"EditY", "e.g. gy (empty: no map)",
     "A tree's position north, in metres of a projected system (or its latitude); given together with "
     "the x position"},
    {"EditWhere", "e.g. StemTag = '1' (empty: every row)",
     "An SQL condition a row must meet to be imported, such as StemTag = '1' AND sp <> 'unk'"},
};

std::vector<std::string> texts(const common::RecordingSink &sink)
{
    std::vector<std::string> out;
    for (const auto &entry : sink.entries())
        out.push_back(entry.text);
    return out;
}

} // namespace

TFormImport::TFormImport(Dialogs &dialogs, QString startDir, std::filesystem::path memoryFile,
                         QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs), m_startDir(std::move(startDir)),
      m_memoryFile(std::move(memoryFile))
{
    setObjectName("FormImport");
    setWindowTitle("Import table");

    BtnPreview = named<QPushButton>("BtnPreview", "Preview");
    GridPreview = named<QTableWidget>("GridPreview");
    // The arrow keys walk the cells; Tab leaves the preview.
    GridPreview->setTabKeyNavigation(false);
    GridPreview->setAccessibleName("Preview");
    GridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPreview->verticalHeader()->hide();
    GridPreview->verticalHeader()->setDefaultSectionSize(18);
    // Room for ten rows whatever the summary under it holds.
    GridPreview->setMinimumHeight(GridPreview->horizontalHeader()->sizeHint().height() + 10 * 18 +
                                  2 * GridPreview->frameWidth());
    LabelPreview = named<QLabel>("LabelPreview");
    LabelPreview->setWordWrap(true);
    LabelPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelPreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The summary scrolls in a room of its own, so that its length never takes the preview's.
    ScrollPreview = named<QScrollArea>("ScrollPreview");
    ScrollPreview->setAccessibleName("Import summary");
    ScrollPreview->setWidget(LabelPreview);
    ScrollPreview->setWidgetResizable(true);
    ScrollPreview->setFixedHeight(7 * fontMetrics().lineSpacing() + 2 * ScrollPreview->frameWidth());
    BtnImport = named<QPushButton>("BtnImport", "Import...");
    BtnImport->setDefault(true);
    BtnCancel = named<QPushButton>("BtnCancel", "Cancel");

    auto *top = new QHBoxLayout;
    top->addLayout(createFilesColumn(), 3);
    top->addLayout(createColumnsColumn(), 1);
    auto *previewRow = new QHBoxLayout;
    previewRow->addWidget(BtnPreview);
    previewRow->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnImport);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(previewRow);
    layout->addWidget(GridPreview, 1);
    layout->addWidget(ScrollPreview);
    layout->addLayout(buttons);
    explainFields();
    setTabChain();
    resize(860, 760);

    // A fault is shown and the dialog stays open with what the user typed.
    auto guarded = [this](void (TFormImport::*handler)()) {
        return [this, handler] { runGuarded(m_dialogs, [this, handler] { (this->*handler)(); }); };
    };
    connect(BtnFiles, &QPushButton::clicked, this, guarded(&TFormImport::BtnFilesClick));
    connect(BtnPreview, &QPushButton::clicked, this, guarded(&TFormImport::BtnPreviewClick));
    connect(BtnImport, &QPushButton::clicked, this, guarded(&TFormImport::BtnImportClick));
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListColumns, &QListWidget::itemDoubleClicked, this, guarded(&TFormImport::ListColumnsDblClick));
}

QLayout *TFormImport::createFilesColumn()
{
    BtnFiles = named<QPushButton>("BtnFiles", "CSV files...");
    ListFiles = named<QListWidget>("ListFiles");
    ListFiles->setAccessibleName("CSV files");
    ListFiles->setMaximumHeight(4 * ListFiles->fontMetrics().lineSpacing() + 2 * ListFiles->frameWidth() + 8);
    LabelFilled = named<QLabel>("LabelFilled");
    LabelFilled->setWordWrap(true);
    LabelHelp = named<QLabel>("LabelHelp",
                              "Each field is an SQL expression over the columns of the CSV files, whose "
                              "fields are all text: a column's name (sp), or a calculation such as "
                              "upper(sp) or dbh_mm / 10.0. Double-click a column, or press Enter on it, to "
                              "insert its name into the field last edited.");
    LabelHelp->setWordWrap(true);
    auto *row = new QHBoxLayout;
    row->addWidget(BtnFiles);
    row->addWidget(LabelFilled, 1);
    auto *column = new QVBoxLayout;
    column->addLayout(row);
    column->addWidget(ListFiles);
    column->addWidget(LabelHelp);
    column->addLayout(createSettingsGrid());
    column->addStretch(1);
    return column;
}

QLayout *TFormImport::createColumnsColumn()
{
    LabelColumns = named<QLabel>("LabelColumns", "Columns");
    ListColumns = named<QListWidget>("ListColumns");
    nameAfter(ListColumns, LabelColumns);
    ListColumns->setToolTip("Double-click a column, or press Enter on it, to insert its name into the field "
                            "last edited");
    // The whole height beside the fields, scrolling for the rest.
    ListColumns->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListColumns->installEventFilter(this);
    auto *column = new QVBoxLayout;
    column->addWidget(LabelColumns);
    column->addWidget(ListColumns, 1);
    return column;
}

QLayout *TFormImport::createSettingsGrid()
{
    // Each role an SQL expression over the files' columns, as "fenoris-cli import" takes it.
    auto edit = [](const char *name, QLabel *&label, const char *labelName, const char *text) {
        label = named<QLabel>(labelName, text);
        auto *e = named<QLineEdit>(name);
        nameAfter(e, label);
        return e;
    };
    EditPlot = edit("EditPlot", LabelPlot, "LabelPlot", "Plot");
    EditTree = edit("EditTree", LabelTree, "LabelTree", "Tree");
    EditSpecies = edit("EditSpecies", LabelSpecies, "LabelSpecies", "Species");
    EditYear = edit("EditYear", LabelYear, "LabelYear", "Survey year");
    EditValue = edit("EditValue", LabelValue, "LabelValue", "Defoliation %");
    EditDbh = edit("EditDbh", LabelDbh, "LabelDbh", "DBH");
    EditHeight = edit("EditHeight", LabelHeight, "LabelHeight", "Height");
    EditWhere = edit("EditWhere", LabelWhere, "LabelWhere", "Rows where");
    EditX = edit("EditX", LabelX, "LabelX", "X position");
    EditY = edit("EditY", LabelY, "LabelY", "Y position");
    CheckGeographic = named<QCheckBox>("CheckGeographic", "Longitude and latitude in degrees");
    CheckGeographic->setToolTip("The x and y positions are longitude and latitude in degrees rather than "
                                "metres of a projected system");
    EditEncoding = edit("EditEncoding", LabelEncoding, "LabelEncoding", "Code page of files not in UTF-8");
    EditEncoding->setText(kOpenedEncoding);
    EditMissing = edit("EditMissing", LabelMissing, "LabelMissing", "Missing value text");
    EditMissing->setText(QString::fromStdString(model::ImportSettings{}.missing));
    LabelDuplicates = named<QLabel>("LabelDuplicates", "Repeats of a tree in a survey");
    CBDuplicates = named<QComboBox>("CBDuplicates");
    for (const char *mode : model::kDuplicatesNames)
        CBDuplicates->addItem(mode);
    nameAfter(CBDuplicates, LabelDuplicates);

    // Plot, tree, species and year beside DBH, height and how the files are read; the value and the
    // condition, the long ones, across the whole width.
    auto *grid = new QGridLayout;
    const std::pair<QLabel *, QWidget *> left[] = {
        {LabelPlot, EditPlot}, {LabelTree, EditTree}, {LabelSpecies, EditSpecies}, {LabelYear, EditYear}};
    const std::pair<QLabel *, QWidget *> right[] = {{LabelDbh, EditDbh},
                                                    {LabelHeight, EditHeight},
                                                    {LabelEncoding, EditEncoding},
                                                    {LabelMissing, EditMissing}};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(left[row].first, row, 0);
        grid->addWidget(left[row].second, row, 1);
        grid->addWidget(right[row].first, row, 2);
        grid->addWidget(right[row].second, row, 3);
    }
    grid->addWidget(LabelValue, 4, 0);
    grid->addWidget(EditValue, 4, 1, 1, 3);
    grid->addWidget(LabelWhere, 5, 0);
    grid->addWidget(EditWhere, 5, 1, 1, 3);
    grid->addWidget(LabelX, 6, 0);
    grid->addWidget(EditX, 6, 1);
    grid->addWidget(LabelY, 6, 2);
    grid->addWidget(EditY, 6, 3);
    grid->addWidget(LabelDuplicates, 7, 0);
    grid->addWidget(CBDuplicates, 7, 1);
    grid->addWidget(CheckGeographic, 7, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return grid;
}

void TFormImport::explainFields()
{
    for (const FieldHint &hint : kHints) {
        auto *edit = findChild<QLineEdit *>(hint.name);
        edit->setPlaceholderText(hint.example);
        edit->setToolTip(hint.tooltip);
        edit->installEventFilter(this);
    }
    EditEncoding->setToolTip("The code page of files that are not UTF-8, such as Windows-1250 or ISO-8859-2; "
                             "files in UTF-8 are read as such");
    EditMissing->setToolTip(
        "The text that stands for a missing value in the files (an empty field is one too)");
    CBDuplicates->setToolTip("Several rows of one tree in one survey: refuse the import, keep their common "
                             "value (a blank where they differ), or keep the first or the last row");
    m_target = EditValue;
}

void TFormImport::setTabChain()
{
    const QList<QWidget *> chain{BtnFiles,     ListFiles,       ListColumns, EditPlot,    EditTree,
                                 EditSpecies,  EditYear,        EditDbh,     EditHeight,  EditEncoding,
                                 EditMissing,  EditValue,       EditWhere,   EditX,       EditY,
                                 CBDuplicates, CheckGeographic, BtnPreview,  GridPreview, ScrollPreview,
                                 BtnImport,    BtnCancel};
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

std::vector<std::pair<QLineEdit *, QLabel *>> TFormImport::expressionFields() const
{
    return {
        {EditPlot, LabelPlot},   {EditTree, LabelTree}, {EditSpecies, LabelSpecies}, {EditYear, LabelYear},
        {EditValue, LabelValue}, {EditDbh, LabelDbh},   {EditHeight, LabelHeight},   {EditWhere, LabelWhere},
        {EditX, LabelX},         {EditY, LabelY}};
}

bool TFormImport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        for (const auto &[edit, label] : expressionFields())
            if (watched == edit) m_target = edit;
    if (watched == ListColumns && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter inserts the column instead of pressing the dialog's default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runGuarded(m_dialogs, [this] { ListColumnsDblClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormImport::ListColumnsDblClick()
{
    const QListWidgetItem *item = ListColumns->currentItem();
    if (!item || !m_target) return;
    m_target->insert(QString::fromStdString(model::columnExpression(item->text().toStdString())));
    m_target->setFocus(Qt::OtherFocusReason);
}

void TFormImport::BtnFilesClick()
{
    const auto chosen = m_dialogs.openFiles("CSV files", kCsvFilter, m_startDir);
    if (chosen) chooseFiles(*chosen);
}

void TFormImport::chooseFiles(const QStringList &files)
{
    if (files.isEmpty()) return;
    // The importer reads the files in this order; its header is the one the others must have.
    const QString first = files.first();
    std::string codePage = data::codePageOfCpgText(textOf(EditEncoding));
    if (codePage.empty()) codePage = data::kDefaultCodePage;
    const data::CsvText text = data::readCsvText(pathOf(first), codePage);
    const data::CsvReader reader(text.text, pathOf(first).string());

    m_files = files;
    m_startDir = QFileInfo(first).absolutePath();
    ListFiles->clear();
    ListFiles->addItems(m_files);
    ListColumns->clear();
    for (const std::string &column : reader.header())
        ListColumns->addItem(QString::fromStdString(column));

    std::optional<model::ImportSettings> remembered;
    if (!m_memoryFile.empty()) {
        try {
            remembered = rememberedImport(loadRememberedImports(m_memoryFile), m_startDir);
        } catch (const common::Error &e) {
            m_dialogs.warning(QString::fromStdString(e.what()) +
                              "\nThe fields are filled from the column names.");
        }
    }
    if (remembered) {
        fillUntouched(*remembered);
        LabelFilled->setText("Filled in as at the last import from this folder");
        return;
    }
    const model::ImportSuggestion suggestion = model::suggestImportExpressions(reader.header());
    model::ImportSettings suggested;
    suggested.encoding = kOpenedEncoding;
    suggested.plot = suggestion.plot;
    suggested.tree = suggestion.tree;
    suggested.species = suggestion.species;
    suggested.year = suggestion.year;
    suggested.dbh = suggestion.dbh;
    suggested.height = suggestion.height;
    fillUntouched(suggested);
    LabelFilled->setText("Filled in from the column names");
}

void TFormImport::fillUntouched(const model::ImportSettings &mapping)
{
    // What the user typed stays; so does a setting changed from the one the dialog opened with.
    const model::ImportSettings opened;
    const std::pair<QLineEdit *, std::pair<const std::string *, std::string>> fields[] = {
        {EditPlot, {&mapping.plot, ""}},
        {EditTree, {&mapping.tree, ""}},
        {EditSpecies, {&mapping.species, ""}},
        {EditYear, {&mapping.year, ""}},
        {EditValue, {&mapping.value, ""}},
        {EditDbh, {&mapping.dbh, ""}},
        {EditHeight, {&mapping.height, ""}},
        {EditWhere, {&mapping.condition, ""}},
        {EditX, {&mapping.x, ""}},
        {EditY, {&mapping.y, ""}},
        {EditEncoding, {&mapping.encoding, kOpenedEncoding}},
        {EditMissing, {&mapping.missing, opened.missing}}};
    for (const auto &[edit, texts] : fields) {
        const auto &[text, start] = texts;
        if (edit->text() == QString::fromStdString(start)) edit->setText(QString::fromStdString(*text));
    }
    if (CBDuplicates->currentIndex() == static_cast<int>(opened.duplicates))
        CBDuplicates->setCurrentIndex(static_cast<int>(mapping.duplicates));
    if (CheckGeographic->isChecked() == opened.geographic) CheckGeographic->setChecked(mapping.geographic);
}

model::ImportSettings TFormImport::settings() const
{
    model::ImportSettings s;
    for (const QString &file : m_files)
        s.files.push_back(pathOf(file));
    s.table = pathOf(m_table);
    s.plot = textOf(EditPlot);
    s.tree = textOf(EditTree);
    s.species = textOf(EditSpecies);
    s.year = textOf(EditYear);
    s.value = textOf(EditValue);
    s.dbh = textOf(EditDbh);
    s.height = textOf(EditHeight);
    s.condition = textOf(EditWhere);
    s.x = textOf(EditX);
    s.y = textOf(EditY);
    s.geographic = CheckGeographic->isChecked();
    s.duplicates = static_cast<model::Duplicates>(CBDuplicates->currentIndex());
    s.encoding = textOf(EditEncoding);
    // The missing-value text is compared with the fields as they stand: spaces count.
    s.missing = EditMissing->text().toStdString();
    // Messages name the fields as they are labelled.
    auto name = [](const QLabel *label, const char *what) {
        return std::string(what) + " in \"" + label->text().toStdString() + "\"";
    };
    s.names = {name(LabelPlot, "expression"),    name(LabelTree, "expression"),
               name(LabelSpecies, "expression"), name(LabelYear, "expression"),
               name(LabelValue, "expression"),   name(LabelDbh, "expression"),
               name(LabelHeight, "expression"),  name(LabelX, "expression"),
               name(LabelY, "expression"),       name(LabelWhere, "condition")};
    return s;
}

void TFormImport::BtnPreviewClick()
{
    GridPreview->clear();
    GridPreview->setRowCount(0);
    GridPreview->setColumnCount(0);
    LabelPreview->clear();
    common::RecordingSink warnings;
    model::ImportPreview preview;
    {
        const auto progress = m_dialogs.progress("Import preview", "File");
        preview = model::previewCsv(settings(), warnings, kPreviewRows, progress.get());
    }
    if (!preview.summary.cancelled) showPreview(preview, texts(warnings));
}

void TFormImport::showPreview(const model::ImportPreview &preview, const std::vector<std::string> &warnings)
{
    GridPreview->setColumnCount(static_cast<int>(preview.columns.size()));
    GridPreview->setRowCount(static_cast<int>(preview.rows.size()));
    for (int c = 0; c < GridPreview->columnCount(); ++c)
        GridPreview->setHorizontalHeaderItem(
            c, new QTableWidgetItem(QString::fromStdString(preview.columns[static_cast<std::size_t>(c)])));
    for (int r = 0; r < GridPreview->rowCount(); ++r) {
        const auto &row = preview.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < GridPreview->columnCount(); ++c) {
            auto *item = new QTableWidgetItem(QString::fromStdString(row[static_cast<std::size_t>(c)]));
            // Numbers stand right as the table's numeric fields hold them; PLOT, TREE and SP are text.
            if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridPreview->setItem(r, c, item);
        }
    }
    GridPreview->resizeColumnsToContents();
    auto summary = model::describeImport(preview.summary);
    summary.push_back(speciesLine(preview.summary.species));
    LabelPreview->setText(lines(warnings, summary));
}

void TFormImport::BtnImportClick()
{
    if (m_files.isEmpty()) throw common::Error("Choose the CSV files to import first.");
    const auto chosen = m_dialogs.saveFile("Import table", kTableFilter, 0, m_startDir, "dbf");
    if (!chosen) return;
    model::ImportSettings s = settings();
    s.table = pathOf(chosen->path);
    // The save dialog has asked before an existing table is replaced.
    std::error_code ec;
    s.replace = std::filesystem::exists(s.table, ec);
    common::RecordingSink warnings;
    model::ImportSummary summary;
    {
        const auto progress = m_dialogs.progress("Import", "File");
        summary = model::importCsv(s, warnings, progress.get());
    }
    if (summary.cancelled) {
        m_dialogs.information("The import was cancelled: nothing was written.");
        return;
    }
    m_dialogs.information(lines(texts(warnings), model::describeImport(summary)));
    m_table = chosen->path;
    if (!m_memoryFile.empty()) {
        // The table is written: a mapping that cannot be kept is told, and the import stands.
        try {
            rememberImport(m_memoryFile, QFileInfo(m_files.first()).absolutePath(), s);
        } catch (const common::Error &e) {
            m_dialogs.warning(QString::fromStdString(e.what()));
        }
    }
    accept();
}

} // namespace app

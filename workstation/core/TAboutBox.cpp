/*
 * Builds the whole dialog in its constructor and does not refresh it afterwards. A hidden list
 * holds the texts, a sorted map pairs its labels with one fixed text and four values from the
 * program's version information, and the grid is filled from that map.
 */
#include "workstation/core/TAboutBox.h"

#include "common/VersionInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

namespace tess {

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("A propos"));
    setProperty("HelpContext", HelpContext);
    setFixedSize(304, 249);

    ListBoxAbout = new QListWidget(this);
    ListBoxAbout->setObjectName(QStringLiteral("ListBoxAbout"));
    // The code below picks these entries by position: 0 is a value and 2 to 6 are the row labels.
    // Inserting or moving an entry means changing the text(i) calls with it.
    ListBoxAbout->addItems({QStringLiteral("Local"), QStringLiteral("Réseau"),
                            QStringLiteral("Fonctionnement logiciel :"),
                            QStringLiteral("Organisation :"), QStringLiteral("Nom du produit :"),
                            QStringLiteral("Version :"), QStringLiteral("Copyright :")});
    ListBoxAbout->hide();
    // item(i) is null past the end of the list, so i must stay within 0 to 6.
    const auto text = [this](int i) { return ListBoxAbout->item(i)->text(); };

    auto* top = new QLabel(this);
    top->setObjectName(QStringLiteral("Panel2"));
    top->setFixedHeight(49);
    top->setAlignment(Qt::AlignCenter);
    top->setStyleSheet(QStringLiteral("background: white; color: black; font-weight: bold;"));
    top->setText(QStringLiteral("Tessaline"));

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(2);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The rows appear in plain character order of their labels, whatever order they are read in.
    std::map<QString, QString> rows;
    rows[text(2)] = text(0); // the databases are always on this computer
    rows[text(3)] = GetVersionInfoValue(QStringLiteral("CompanyName"));
    rows[text(4)] = GetVersionInfoValue(QStringLiteral("ProductName"));
    rows[text(5)] = GetVersionInfoValue(QStringLiteral("ProductVersion"));
    rows[text(6)] = GetVersionInfoValue(QStringLiteral("LegalCopyright"));
    // The map merges equal labels, so the row count comes from it and not from a fixed 5. It must
    // be set before the loop, because setItem ignores rows the table does not have.
    StringGrid1->setRowCount(static_cast<int>(rows.size()));
    int row = 0;
    for (const auto& [label, value] : rows) {
        StringGrid1->setItem(row, 0, new QTableWidgetItem(label));
        StringGrid1->setItem(row, 1, new QTableWidgetItem(value));
        ++row;
    }
    // The fixed size set above already applies here, so this gives (304 - 4) / 2 = 150 pixels for
    // each column.
    const int columnWidth = (width() - 4 * 1) / 2;
    StringGrid1->setColumnWidth(0, columnWidth);
    StringGrid1->setColumnWidth(1, columnWidth);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    bottom->setFixedHeight(47);
    auto* ok = new QPushButton(QStringLiteral("Fermer"), bottom);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch();
    bottomLayout->addWidget(ok);
    bottomLayout->addStretch();

    // The grid takes what the fixed heights leave, 249 - 49 - 47 = 153 pixels, less the layout's
    // own spacing.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(StringGrid1);
    layout->addWidget(bottom);
}

} // namespace tess

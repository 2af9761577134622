#pragma once

#include "common/platform/MessageSink.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/import/ImportColumns.h"
#include "workstation/import/TwizImportUtilisateur.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tess::test {

using Wizard = TwizImportUtilisateur;

// The wizard on a fresh site whose free fields carry a new site's labels, with files written
// into a temporary folder and the helpers that walk the first two pages as the operator does.
class ImportWizardFixture : public OpenSiteFixture {
protected:
    void SetUp() override {
        OpenSiteFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // The site row with the labels a new site gives its free fields.
        Exec("DELETE FROM SITES");
        Exec("INSERT INTO SITES (SITE, DATE_CREATION, LIBRE01, LIBRE02, LIBRE03, LIBRE04, LIBRE05) "
             "VALUES ('Site', CURRENT_TIMESTAMP, 'Société', 'Service', 'Fonction', 'e-Mail', "
             "'Téléphone')");
        wizard_ = std::make_unique<Wizard>(nullptr, Site(), sink_);
    }
    void TearDown() override {
        wizard_.reset();
        OpenSiteFixture::TearDown();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // The ".csv" type, then the path, as the operator chooses them.
    void ChooseCsv(const QString& path) {
        W().ComboBoxType->setCurrentIndex(0);
        W().ComboBoxTypeChange();
        W().PathTEdit->setText(path);
    }
    // A file of these bytes, read with `separator` (an item of RadioGroupSeparator).
    void OpenMapping(const QByteArray& bytes, int separator = Wizard::Semicolon,
                     const QString& other = QString()) {
        ChooseCsv(WriteFile("import.csv", bytes));
        W().SeparatorButtons[separator]->setChecked(true);
        W().EditSeparator->setText(other);
        ASSERT_TRUE(W().btnSuivant->isEnabled());
        W().btnSuivantClick();
        ASSERT_EQ(W().ActivePageIndex(), Wizard::tsMapping);
    }
    // The operator picks the drop-down item of this title (French, as the title list gives it)
    // for grid row `row` (from 1); a text that is no title picks nothing.
    void Choose(int row, const QString& title) {
        W().sgAssociationComboChange(row, int(GetImportColumnTitles(Site()).indexOf(title)));
    }
    // The associated columns with the titles of their positions.
    QMap<int, QString> ColumnTitles() {
        QMap<int, QString> titles;
        for (auto it = W().ColumnTitleMap.cbegin(); it != W().ColumnTitleMap.cend(); ++it)
            titles.insert(it.key(), W().Mapping.Title(it.value()));
        return titles;
    }
    QStringList Column(int column) {
        QStringList texts;
        for (int r = 1; r <= W().AssociationRowCount(); ++r)
            texts << W().AssociationCell(r, column);
        return texts;
    }

    Wizard& W() { return *wizard_; }

    QTemporaryDir dir_;
    RecordingMessageSink sink_;
    std::unique_ptr<Wizard> wizard_;
};

} // namespace tess::test

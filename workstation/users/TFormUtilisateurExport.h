#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/users/UserExportQuery.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace tess {

class Session;

// "Export Utilisateur ": the users of the operator's sectors previewed in a grid, with a box
// per column, and written on "Exporter" to a tab-separated file in code page 1252 (see
// UserExportLines), after a spreadsheet of the grid under the same name.
class TFormUtilisateurExport : public QDialog {
    Q_OBJECT
public:
    TFormUtilisateurExport(QWidget* owner, Session* session, const AccessContext& context);

    // The file the save dialog gives; empty when the operator cancels. Tests replace it.
    std::function<QString()> ChooseFile;

    void FormShow();
    void LoadColumnTitles();
    // Reads the export rows again; false (and no rows) when the read failed.
    bool OpenExportQuery();
    void ButtonExporterUtilisateurClick();
    void AdvStringGridExportUtilisateurClickSort(int column);
    void CheckBoxSelectionnertoutClick();
    void CheckBoxDeselectionnerToutClick();
    void ColumnBoxClick(int column);
    void Button1Click() { close(); }

    // Whether a click in `column` sorts the grid (0, 1 and 3 to 18).
    static bool SortsOn(int column);
    // The sheet's name: the date and time of now.
    static QString SheetNameFor(const QDateTime& now);

    QCheckBox* CheckBoxSelectionnertout = nullptr;
    QCheckBox* CheckBoxDeselectionnerTout = nullptr;
    // One box per column, null for column 23 (no box).
    QList<QCheckBox*> ColumnBoxes;
    QTableWidget* AdvStringGridExportUtilisateur = nullptr;
    QPushButton* ButtonExporterUtilisateur = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<bool> Exported() const;
    QString DefaultChooseFile();
    void Inform(const QString& text);

    Session* session_;
    AccessContext context_;
    QList<UserExportRow> rows_;
    UserExportIdentifiers identifiers_;
    QStringList titles_;
    // The failure code of the last `OpenExportQuery` (SiteOperationSupport), 0 after a read.
    int readFailure_ = 0;
    bool shown_ = false;
};

} // namespace tess

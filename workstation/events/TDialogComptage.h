#pragma once

#include "workstation/events/PresenceQueries.h"
#include "workstation/sitedb/SiteOperator.h"
#include "workstation/sitedb/SiteWindowConnection.h"

#include <QDialog>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace tess {

class HomeWindowFactory;
class MessageSink;
class ReportPreview;
class TdmApplication;
class TdmSite;

// "Personnes présentes": the users present in the anti-passback zones the operator chooses,
// their count, and their report. The zones are read on a connection of the dialog's own (the
// site's parameters), the persons and the count on the site connection; the dialog only reads.
// Modal; the home window opens it from its tile "PRESENTS ZONES ANTI-PASSBACK".
class TDialogComptage : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 6010;

    // `op`: the session operator (his id and sector mask choose the zones listed).
    TDialogComptage(QWidget* owner, TdmSite& site, const SiteOperator& op, MessageSink& messages,
                    qint32 languageOffset = 0);
    ~TDialogComptage() override;

    // The home window's tile "command_personsPresent", for the session's operator.
    static void Register(HomeWindowFactory& factory, TdmApplication& application, TdmSite& site,
                         MessageSink& messages);

    // Shows the report's preview modally. Tests replace it to read the preview without showing.
    std::function<void(ReportPreview& preview)> ExecPreview;

    // --- operations and handlers
    // Reads the zones again; with `fillList` the list is made anew with every zone checked,
    // otherwise it is rebuilt keeping each zone's mark. False (the dialog closed) when the
    // zones could not be read.
    bool LoadPresenceZones(bool fillList);
    void QueryPresentPersons();
    void RunPersonsQuery(const PresenceQueries::Statement& statement);
    void CountPresent();
    void AdvMetroToolButtonActualiserClick();
    void AdvMetroToolButtonPrinterClick();
    void FormClose();

    const QList<PresenceZone>& Zones() const { return zones_; }
    // The ids of the checked zones, in list order.
    QList<qint32> CheckedZoneIds() const;
    const PresenceQueries::Statement& LastStatement() const { return statement_; }
    // The persons shown, six texts a row (PresenceQueries::Column).
    const QList<QStringList>& Rows() const { return rows_; }
    QString ZoneConnectionName() const { return connection_->Name(); }

    void done(int result) override;

    QGroupBox* GroupBoxZones = nullptr;
    QListWidget* checkListBoxZone = nullptr;
    QLabel* nbUserLabel = nullptr;
    QPushButton* AdvMetroToolButtonActualiser = nullptr;
    QPushButton* AdvMetroToolButtonPrinter = nullptr;
    QTableView* DBAdvGrid2 = nullptr;

private:
    void BuildComponents();
    void ShowRows(QList<QStringList> rows);

    TdmSite& site_;
    SiteOperator operator_;
    MessageSink& messages_;
    qint32 languageOffset_ = 0;
    std::unique_ptr<SiteWindowConnection> connection_;
    // Entry i belongs to item i of the zone list.
    QList<PresenceZone> zones_;
    PresenceQueries::Statement statement_;
    QList<QStringList> rows_;
    QStandardItemModel* model_ = nullptr;
};

} // namespace tess

// The user list on a real site database: the statement from the sort and filter settings, the
// rows it lists and how, the header, the filter field, the capacity gates, the deletion with
// the user's identifiers and its record through the live update, the refusals, the sort dialog
// and its settings round trip.
#include "common/link/TLoginFrame.h"
#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"
#include "tests/access/AccessFixture.h"
#include "tests/support/DatabaseShutdown.h"
#include "tests/support/SolidPhoto.h"
#include "tests/users/ListHeaderFill.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/ListItemDelegate.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Rights.h"
#include "workstation/users/TdlgUtilisateurTri.h"
#include "workstation/users/TfrmUtilisateurEditionM.h"
#include "workstation/users/TfrmUtilisateurs.h"
#include "workstation/users/UserWindows.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tess::test {
namespace {

// Fixture that opens the user list on the site database. The list reads its settings and rows when
// it is shown, so tests write both before OpenUsers(); what they change afterwards shows once the
// list is read again.
class UserListWindowTest : public AccessFixture {
protected:
    void SetUp() override {
        AccessFixture::SetUp();
        // Taken after the base SetUp has run, because context_ belongs to the base fixture.
        users_.access = context_;
        // The settings are per user of the account: each test starts without them.
        Registry::DeleteKey(Registry::Root::User, UserListSettings::RegistryKey);
    }

    // A user with (by default) his detail row.
    void AddUser(qint32 number, const QString& label, int status = 1, qint32 family = 0,
                 qint64 sectors = 1, const QString& surname = QString(),
                 const QString& firstName = QString(), bool details = true) {
        // The list joins the two tables, so a user added with `details` false exists but is not
        // listed. An empty surname is stored as NULL, and the list then shows the label.
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_STATUT, FAM_ID, "
             "UTI_SOCIETE) VALUES (?, ?, ?, ?, ?)",
             {number, label, status, family, sectors});
        if (details)
            Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
                 "VALUES (?, ?, ?)",
                 {number, surname.isEmpty() ? QVariant() : QVariant(surname), firstName});
    }
    // Unlike the editor test's helper, it returns no id: the tests here find identifiers by their
    // number.
    void AddIdentifier(const QString& number, int type, int status, qint32 user) {
        Exec("INSERT INTO T_BADGES_BDG (BDG_TYPE, BDG_NUMERO, BDG_STATUT, UTI_ID) "
             "VALUES (?, ?, ?, ?)",
             {type, number, status, user});
    }
    // Call it before OpenUsers(), since the list reads the registry at its show.
    void WriteSettings(const UserListSettings& settings) { ASSERT_TRUE(settings.Write()); }

    // The fixed size keeps the number of items in view the same from one run to the next. Calling
    // it twice gives two lists side by side.
    TfrmUtilisateurs* OpenUsers() {
        auto* list = new TfrmUtilisateurs(home_.get(), session_.get(), users_);
        list->SubWindow()->resize(324, 612);
        list->SubWindow()->show();
        Pump();
        return list;
    }
    static QStringList Captions(const TfrmUtilisateurs& list) {
        QStringList captions;
        for (const ListRow& row : list.Rows())
            captions << row.label;
        return captions;
    }
    // User numbers in the order of the list, so one comparison checks both the filter and the
    // sort.
    static QList<qint32> Numbers(const TfrmUtilisateurs& list) {
        QList<qint32> numbers;
        for (const ListRow& row : list.Rows())
            numbers << row.id;
        return numbers;
    }
    // Sets the view's current item and SelectedIndex, because moving the current item does not by
    // itself change SelectedIndex, as the filter field test shows. An unlisted user has row -1 and
    // fails here, but the assertion leaves this helper alone: the calling test goes on.
    void Select(TfrmUtilisateurs& list, qint32 number) {
        const int row = ItemOf(list, number);
        ASSERT_GE(row, 0) << number;
        list.DBAdvSmoothListBox1->setCurrentIndex(list.DBAdvSmoothListBox1->model()->index(row, 0));
        list.SelectedIndex = row;
    }
    // Runs `step` on the next modal window, once it is up.
    void OnNextModal(std::function<void(QWidget*)> step) {
        // Must be called before the action that opens the window, since that action blocks until
        // the window closes. `step` is copied because this function returns before the timer
        // fires. It receives null when no modal window comes up within 5 seconds, and otherwise
        // has to close the window.
        QTimer::singleShot(0, this->home_.get(), [step] {
            QWidget* modal = nullptr;
            QTest::qWaitFor([&modal] { return (modal = QApplication::activeModalWidget()); }, 5000);
            step(modal);
        });
    }

    // Handed to the list at its creation, so a test replaces a member such as importWizard before
    // OpenUsers().
    UsersContext users_;
};

// Users 2 and 5 meet both conditions; 3 fails on the status and 4 on the family, which shows that
// the conditions are joined and not alternatives.
TEST_F(UserListWindowTest, FamilyAndStatusSettingsGiveTheirConditionsAndTheirRows) {
    AddUser(2, "A", 4, 3);
    AddUser(3, "B", 1, 3);
    AddUser(4, "C", 4, 2);
    AddUser(5, "D", 4, 3);
    // Sort 1 (by number), criterion 1, family 3, status 4.
    WriteSettings({1, 1, 3, 4});
    auto* list = OpenUsers();
    EXPECT_EQ(list->windowTitle(), QString::fromUtf8("Paramétrage utilisateurs"));
    EXPECT_EQ(
        list->LastStatement().lines.mid(1),
        (QStringList{"where ", "(FAM_ID=?)", "and ", "(UTI_STATUT=?)", "order by NUMERO asc"}));
    EXPECT_EQ(list->LastStatement().values, (QVariantList{3, 4}));
    EXPECT_EQ(Numbers(*list), (QList<qint32>{2, 5}));
    EXPECT_TRUE(list->Exporter->isVisible()); // operator 1 holds RightImportExport
    EXPECT_TRUE(list->ActionUtilisateurImporter->isVisible());
    // The count, the plural text 116, then text 9, which is added when the list is filtered.
    EXPECT_EQ(list->lblHeader->text(),
              "2 " + MessageTable::Textes(116) + " " + MessageTable::Textes(9));
    // Orange is the header's sign of a filtered list.
    EXPECT_EQ(HeaderFillEnd(list->lblHeader), QColor(255, 165, 0));
}

TEST_F(UserListWindowTest, SortSevenFromTheRegistrySortsByLabel) {
    // The surnames run against the labels: sorting by surname would give 2, 3, 4, while by label
    // Ann, Mid, Zed gives 4, 3, 2.
    AddUser(2, "Zed", 1, 0, 1, "Alpha");
    AddUser(3, "Mid", 1, 0, 1, "Beta");
    AddUser(4, "Ann", 1, 0, 1, "Gamma");
    WriteSettings({7, 0, 0, -1});
    auto* list = OpenUsers();
    EXPECT_EQ(list->LastStatement().lines.last(), "order by UTI_LIBELLE asc ");
    // User 1 is labelled by the site's default label; the three others follow their labels.
    QList<qint32> numbers = Numbers(*list);
    numbers.removeAll(1);
    EXPECT_EQ(numbers, (QList<qint32>{4, 3, 2}));
    // Criterion 0 with status -1 adds no condition, so the header keeps its usual colour.
    EXPECT_FALSE(list->IsFiltered());
    EXPECT_NE(HeaderFillEnd(list->lblHeader), QColor(255, 165, 0));
}

// The count keeps the window's font however often the list is read again: one user or two,
// filtered or not.
TEST_F(UserListWindowTest, TheCountKeepsTheWindowsFontAtEachReading) {
    AddUser(2, "Zed", 1, 0, 1, "Alpha");
    // The home window's font, which its windows inherit.
    QFont homeFont = home_->font();
    // A size set by hand, so that a label falling back to another font would differ from the
    // window.
    homeFont.setPixelSize(16);
    home_->setFont(homeFont);
    auto* list = OpenUsers();
    const QFont font = list->font();
    // Makes sure the size really reached the list; otherwise the comparisons below would prove
    // little.
    ASSERT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(list->lblHeader->font(), font);
    // User 1, already in the site, and user 2.
    EXPECT_EQ(list->lblHeader->text(), "2 " + MessageTable::Textes(116));
    Exec("DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID=2");
    Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO=2");
    // Read several times because a font altered a little at each reading might still pass the
    // first one. One user also switches the header to the singular text 115.
    for (int reading = 0; reading < 3; ++reading) {
        ASSERT_TRUE(list->LoadUsers());
        Pump();
        EXPECT_EQ(list->lblHeader->text(), "1 " + MessageTable::Textes(115));
        EXPECT_EQ(list->lblHeader->font(), font) << "reading " << reading;
    }
}

TEST_F(UserListWindowTest, AnotherOperatorSeesHisSectorsUsersAndAlwaysAFilteredList) {
    // The sector bits are compared with the operator's: 0x2 & 0x2 is not zero, so user 2 is
    // listed, while 0x4 & 0x2 is zero and user 3 is left out.
    AddUser(2, "Mine", 1, 0, 0x2);
    AddUser(3, "Other", 1, 0, 0x4);
    LogIn(2, 0x2, "settings_users", RightConsult);
    auto* list = OpenUsers();
    EXPECT_EQ(Numbers(*list), QList<qint32>{2});
    // No setting was written: the operator's sector condition is enough to make the list a
    // filtered one.
    EXPECT_TRUE(list->IsFiltered());
    EXPECT_EQ(list->lblHeader->text(),
              "1 " + MessageTable::Textes(115) + " " + MessageTable::Textes(9));
    EXPECT_EQ(HeaderFillEnd(list->lblHeader), QColor(255, 165, 0));
}

TEST_F(UserListWindowTest, ItemsShowNameOrLabelStatusAndOnlyUsersWithDetails) {
    // The surname given here is never stored, because no detail row is inserted.
    AddUser(2, "NODETAIL", 1, 0, 1, "Hidden", "", false);
    AddUser(3, "LABEL3", 0);
    AddUser(4, "LABEL4", 2, 0, 1, "Durand", "Paul");
    // Sorted by number, with no filter.
    WriteSettings({1, 0, 0, -1});
    auto* list = OpenUsers();
    EXPECT_EQ(ItemOf(*list, 2), -1);
    ASSERT_GE(ItemOf(*list, 3), 0);
    const QModelIndex three = list->DBAdvSmoothListBox1->model()->index(ItemOf(*list, 3), 0);
    const QModelIndex four = list->DBAdvSmoothListBox1->model()->index(ItemOf(*list, 4), 0);
    EXPECT_EQ(three.data().toString(), "LABEL3");
    EXPECT_EQ(three.data(ListItemDelegate::InfoRole).toString(), MessageTable::Textes(117));
    // Status 0 has a colour of its own; status 2 below gives none, which leaves the choice to the
    // delegate.
    EXPECT_EQ(three.data(ListItemDelegate::InfoColourRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(four.data().toString(), "Durand Paul");
    EXPECT_EQ(four.data(ListItemDelegate::InfoRole).toString(), MessageTable::Textes(119));
    EXPECT_FALSE(four.data(ListItemDelegate::InfoColourRole).isValid());
    // Only the start is compared: what follows is the creation date, which AddUser does not set.
    EXPECT_TRUE(four.data(ListItemDelegate::NotesRole)
                    .toString()
                    .startsWith(QString::fromUtf8("N° 4  date de création : ")));
    EXPECT_EQ(list->DBAdvSmoothListBox1->visualRect(four).height(), 78);
}

// The list's read carries no photo: each item's picture is read when the view asks for it, in
// the item's block of users, and read again after a reload (the photo may have changed).
TEST_F(UserListWindowTest, ItemsShowTheirUsersPicturesAsTheyArePaintedAndAfterAPhotoChanged) {
    const auto jpeg = [](Qt::GlobalColor colour) { return SolidPhoto(120, 160, colour); };
    const auto setPhoto = [this](qint32 number, const QByteArray& photo) {
        Exec("UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_PHOTO = ? WHERE UTI_ID = ?", {photo, number});
    };
    // User 1 is at index 0, so number n + 4 is at index n + 3 for blocks of n users, just past the
    // first block.
    const qint32 last = 2 + UserListPictures::BlockSize + 2; // in the list's second block
    for (qint32 number = 2; number <= last; ++number)
        AddUser(number, QStringLiteral("U%1").arg(number), 1, 0, 1,
                QStringLiteral("Nom%1").arg(number));
    // Bytes that are no picture must give an item without picture, and must not spoil the others
    // of its block.
    setPhoto(2, "not a picture");
    setPhoto(3, jpeg(Qt::red));
    setPhoto(last, jpeg(Qt::green));
    // Sorting by number is what makes the position of `last` predictable.
    WriteSettings({1, 0, 0, -1});
    auto* list = OpenUsers();
    // Asks the model as the view does when painting. The row is looked up each time because a
    // reload may move it.
    const auto picture = [list](qint32 number) {
        return list->DBAdvSmoothListBox1->model()
            ->index(ItemOf(*list, number), 0)
            .data(ListItemDelegate::PictureRole);
    };
    // The middle of the picture stays clear of its edges. The checks use thresholds instead of
    // exact colours, since JPEG does not keep them exactly.
    const auto centre = [](const QVariant& picture) {
        const QImage image = picture.value<QPixmap>().toImage();
        return QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    EXPECT_FALSE(picture(1).isValid()); // no photo
    EXPECT_FALSE(picture(2).isValid()); // unreadable
    ASSERT_TRUE(picture(3).isValid());
    // 120 x 160 brought to a height of 50 is about 37.5 wide, so the proportions are kept within
    // the width of 40.
    const QSize size = picture(3).value<QPixmap>().size();
    EXPECT_EQ(size.height(), 50);
    EXPECT_LE(size.width(), 40);
    EXPECT_GT(centre(picture(3)).red(), 200);
    EXPECT_FALSE(picture(4).isValid());
    ASSERT_TRUE(picture(last).isValid());
    EXPECT_GT(centre(picture(last)).green(), 100);
    EXPECT_LT(centre(picture(last)).red(), 60);

    setPhoto(3, jpeg(Qt::blue));
    // A null byte array is stored as NULL: this user loses his photo.
    setPhoto(last, QByteArray());
    // The reload has to drop the pictures already read, or user 3 would stay red.
    ASSERT_TRUE(list->LoadUsers());
    ASSERT_TRUE(picture(3).isValid());
    EXPECT_GT(centre(picture(3)).blue(), 200);
    EXPECT_LT(centre(picture(3)).red(), 60);
    EXPECT_FALSE(picture(last).isValid());
}

// The site shut down while the list is shown: the items not yet painted keep their texts and
// show no picture; the list asks nothing more of the lost site for them.
TEST_F(UserListWindowTest, ItemsOfASiteShutDownUnderTheListKeepTheirTextsWithoutPictures) {
    const QByteArray photo = SolidPhoto(120, 160, Qt::red);
    // At index 2n + 1 for blocks of n users, so in the third block, which opening the list does
    // not bring into view.
    const qint32 last = 2 + 2 * UserListPictures::BlockSize; // in a block not painted yet
    for (qint32 number = 2; number <= last; ++number)
        AddUser(number, QStringLiteral("U%1").arg(number), 1, 0, 1,
                QStringLiteral("Nom%1").arg(number));
    // Everyone listed has a photo, so a missing picture below can only come from the lost site.
    Exec("UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_PHOTO = ?", {photo});
    WriteSettings({1, 0, 0, -1});
    auto* list = OpenUsers();
    // Taken while the site is up; it stays usable because the list is not read again during the
    // test.
    const QModelIndex item = list->DBAdvSmoothListBox1->model()->index(ItemOf(*list, last), 0);

    QString error;
    ASSERT_TRUE(DatabaseShutdown::ShutDown(Db().Location() + Db().FileName(), error))
        << error.toStdString();
    // Asked twice on purpose: the first request meets the lost site, the second comes after that
    // failure and must end as quietly.
    EXPECT_FALSE(item.data(ListItemDelegate::PictureRole).isValid());
    EXPECT_FALSE(item.data(ListItemDelegate::PictureRole).isValid());
    // The texts came with the list's own read, so they need no site any more.
    EXPECT_TRUE(item.data(Qt::DisplayRole).toString().contains(QString::number(last)))
        << item.data(Qt::DisplayRole).toString().toStdString();
    // Lets the view paint the item by itself, as scrolling by the operator would.
    list->DBAdvSmoothListBox1->scrollTo(item);
    Pump();
    // Put back online before the test ends, so that the shutdown does not outlast it.
    ASSERT_TRUE(DatabaseShutdown::BringOnline(Db().Location() + Db().FileName(), error))
        << error.toStdString();
}

// Typing in the field moves the current item and removes nothing from the list.
TEST_F(UserListWindowTest, FilterFieldSelectsTheFirstMatchingItemAndKeepsEveryItem) {
    AddUser(2, "X2", 1, 0, 1, "Martin");
    AddUser(3, "X3", 1, 0, 1, "Durand", "Ann");
    AddUser(4, "X4", 1, 0, 1, "Lafdur");
    WriteSettings({1, 0, 0, -1});
    auto* list = OpenUsers();
    const int count = static_cast<int>(list->Rows().size());
    const QString header = list->lblHeader->text();
    // Cleared so that the check below can show whether the field selects the item for the actions
    // as well; it must not.
    list->SelectedIndex = -1;
    list->edFilter->setText("dur");
    // In number order Durand (3) comes before Lafdur (4), so the first match is user 3.
    EXPECT_EQ(list->DBAdvSmoothListBox1->currentIndex().row(), ItemOf(*list, 3));
    EXPECT_EQ(list->Rows().size(), count);
    EXPECT_EQ(list->lblHeader->text(), header);
    EXPECT_EQ(list->SelectedIndex, -1);
    // The letter case is ignored: "LAFD" finds "Lafdur".
    list->edFilter->setText("LAFD");
    EXPECT_EQ(list->DBAdvSmoothListBox1->currentIndex().row(), ItemOf(*list, 4));
}

TEST_F(UserListWindowTest, AtCapacityAjouterAndImporterDisappearUntilADeletion) {
    // 10000 users, five of them with details (listed).
    Exec("EXECUTE BLOCK AS DECLARE n INTEGER = 2; BEGIN WHILE (n <= 10000) DO BEGIN "
         "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (:n, 'U' || :n); "
         "n = n + 1; END END");
    // Few users are listed, so the capacity has to be judged on the users that exist and not on
    // the rows shown.
    for (int n = 2; n <= 6; ++n)
        Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID) VALUES (?)", {n});
    auto* list = OpenUsers();
    EXPECT_FALSE(list->ActionNouveau->isVisible());
    EXPECT_FALSE(list->ActionUtilisateurImporter->isVisible());
    // Sorting adds no user and stays available.
    EXPECT_TRUE(list->ActionUtilisateurTrier->isVisible());
    Select(*list, 5);
    // The answer is prepared first because the deletion asks its question while it runs.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    EXPECT_EQ(ItemOf(*list, 5), -1);
    // 9999 users remain, and the actions come back without reopening the list.
    EXPECT_TRUE(list->ActionNouveau->isVisible());
    EXPECT_TRUE(list->ActionUtilisateurImporter->isVisible());
    EXPECT_EQ(list->SelectedIndex, -1);
}

// Follows one deletion from the question to the controller: the database rows, the identifiers by
// type, then the record sent.
TEST_F(UserListWindowTest, DeletingAUserLiveSendsHisDeleteRecordAndFreesHisIdentifiers) {
    // Before OpenUsers(), so that the list opens with its live update label shown.
    SwitchLiveUpdateOn();
    AddUser(5, "CINQ", 1, 0, 1, "Durand");
    AddIdentifier("1234", 0, 2, 5);
    AddIdentifier("5678", 1, 1, 5);
    AddIdentifier("4321", 3, 0, 5);
    // Belongs to user 1 and must come through untouched.
    AddIdentifier("9999", 0, 1, 1);
    // Gives the controller a record to lose. User 5 has index 4, one less than his number, so its
    // absence at the end proves the deletion arrived.
    controllers_.a.Controller().SetRecord(0x0C, 4, QByteArray(8, 'U'));
    auto* list = OpenUsers();
    EXPECT_FALSE(list->Label_Maj_Auto->isHidden());
    Select(*list, 5);
    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    // The question is the one message: a successful deletion announces nothing.
    ASSERT_EQ(sink_.Texts().size(), 1);
    EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(Count("T_UTILISATEURS_UTI WHERE NUMERO = 5"), 0);
    EXPECT_EQ(Count("T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 5"), 0);
    // Type 3 is deleted outright, while types 0 and 1 stay in the table without a user and with
    // status 0.
    EXPECT_EQ(Count("T_BADGES_BDG WHERE BDG_NUMERO = '4321'"), 0);
    EXPECT_EQ(Count("T_BADGES_BDG WHERE BDG_NUMERO IN ('1234', '5678') AND UTI_ID IS NULL "
                    "AND BDG_STATUT = 0"),
              2);
    EXPECT_EQ(Count("T_BADGES_BDG WHERE BDG_NUMERO = '9999' AND UTI_ID = 1 AND BDG_STATUT = 1"), 1);
    EXPECT_EQ(ItemOf(*list, 5), -1);
    // The label, although the list shows this user by his surname.
    EXPECT_EQ(LiveUpdate().RecordLabel, "CINQ");
    // The action returns while the sending is still under way, so the payloads can be read only
    // after WaitUntilFree().
    ASSERT_TRUE(LiveUpdate().Busy);
    ASSERT_TRUE(WaitUntilFree());
    // The 0c and the 04 in fourth place are the pair given to SetRecord above.
    EXPECT_EQ(TwoControllers::Payloads(controllers_.a).last().toHex(' '), "04 0c 00 04 00 00");
    EXPECT_EQ(LiveUpdate().Dispatcher().Slot(1).loginMode, lmUserDelete);
    EXPECT_TRUE(LiveUpdate().AllAcknowledged());
    EXPECT_FALSE(controllers_.a.Controller().Record(0x0C, 4).has_value());
}

TEST_F(UserListWindowTest, ARefusedDeletionSaysSoSendsNothingAndLeavesTheIdentifiers) {
    SwitchLiveUpdateOn();
    AddUser(5, "CINQ");
    AddIdentifier("1234", 0, 2, 5);
    AddIdentifier("4321", 3, 0, 5);
    Exec("CREATE EXCEPTION E_KEEP 'kept'");
    // Makes the database itself refuse user 5, after the operator has confirmed.
    Exec("CREATE TRIGGER KEEP_USER_5 FOR T_UTILISATEURS_UTI BEFORE DELETE POSITION 10 AS BEGIN "
         "IF (OLD.NUMERO = 5) THEN EXCEPTION E_KEEP; END");
    auto* list = OpenUsers();
    Select(*list, 5);
    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    list->ActionSupprimerExecute();
    // The question, then the error.
    ASSERT_EQ(sink_.Texts().size(), 2);
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(6));
    EXPECT_EQ(sink_.Messages().back().kind, MessageKind::Error);
    EXPECT_EQ(Count("T_UTILISATEURS_UTI WHERE NUMERO = 5"), 1);
    // A refused deletion leaves nothing half done: the detail row, the badge with its status 2 and
    // the code are as before.
    EXPECT_EQ(Count("T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = 5"), 1);
    EXPECT_EQ(Count("T_BADGES_BDG WHERE UTI_ID = 5 AND BDG_NUMERO = '1234' AND BDG_STATUT = 2"), 1);
    EXPECT_EQ(Count("T_BADGES_BDG WHERE UTI_ID = 5 AND BDG_NUMERO = '4321'"), 1);
    EXPECT_NE(ItemOf(*list, 5), -1);
    EXPECT_FALSE(LiveUpdate().Busy);
    // Gives a wrongly queued sending the chance to start before the connections are counted.
    Pump();
    EXPECT_EQ(controllers_.a.ConnectionCount(), 0);
}

// Two separate refusals: user 1 for everyone, and any user for an operator without RightDelete.
TEST_F(UserListWindowTest, UserOneIsNeverDeletedAndTheDeleteKeyAsksTheRight) {
    AddUser(2, "DEUX");
    WriteSettings({1, 0, 0, -1});
    auto* list = OpenUsers();
    const QPoint one =
        list->DBAdvSmoothListBox1
            ->visualRect(list->DBAdvSmoothListBox1->model()->index(ItemOf(*list, 1), 0))
            .center();
    // The position given decides which item the menu is for, hence the centre of user 1's item.
    list->PopupMenu1Popup(one);
    EXPECT_FALSE(list->ActionSupprimer->isVisible());
    EXPECT_TRUE(list->ActionOuvrir->isVisible());
    Select(*list, 1);
    // A Yes is ready, so a question wrongly asked would lead to the deletion and be seen.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    // The key goes round the hidden menu action, so its handler has to make the same check.
    list->DBAdvSmoothListBox1KeyDown(Qt::Key_Delete);
    EXPECT_EQ(Count("T_UTILISATEURS_UTI WHERE NUMERO = 1"), 1);

    // Without RightDelete the key deletes nothing either.
    LogIn(2, -1, "settings_users", RightConsult | RightModify);
    sink_.Clear();
    // The operator changed while the list was open: the right is read when the key is pressed.
    Select(*list, 2);
    list->DBAdvSmoothListBox1KeyDown(Qt::Key_Delete);
    // Refused without even asking the question.
    EXPECT_TRUE(sink_.Texts().isEmpty());
    EXPECT_EQ(Count("T_UTILISATEURS_UTI WHERE NUMERO = 2"), 1);
}

TEST_F(UserListWindowTest, ExportAndImportNeedTheImportExportRight) {
    LogIn(2, -1, "settings_users", RightConsult | RightAdd);
    auto* list = OpenUsers();
    EXPECT_TRUE(list->ActionNouveau->isVisible());
    EXPECT_FALSE(list->ActionUtilisateurImporter->isVisible());
    EXPECT_FALSE(list->Exporter->isVisible());
    // A window the click opened would be up when the timer fires.
    bool opened = false;
    QTimer::singleShot(0, home_.get(), [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    // Called directly, since the hidden action could not be clicked; the handler checks the right
    // itself.
    list->Exporter1Click();
    // Runs the timer while `opened` still exists.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
}

TEST_F(UserListWindowTest, ExporterWithTheRightOpensTheExportWindowModally) {
    auto* list = OpenUsers();
    QString opened;
    OnNextModal([&opened](QWidget* modal) {
        ASSERT_NE(modal, nullptr);
        // Noted before the close, and compared once the click has returned.
        opened = EditionWindowLookup::ClassNameOf(modal);
        modal->close();
    });
    list->Exporter1Click();
    EXPECT_EQ(opened, "TFormUtilisateurExport");
}

TEST_F(UserListWindowTest, ImportIsRefusedWhileAUserEditorIsOpen) {
    AddUser(2, "DEUX");
    int wizards = 0;
    // Stands in for the import wizard. It counts its calls and returns a dialog that accepts
    // itself as soon as its event loop runs, so the import goes on without an operator.
    users_.importWizard = [&wizards](QWidget* owner) {
        ++wizards;
        auto* dialog = new QDialog(owner);
        QTimer::singleShot(0, dialog, &QDialog::accept);
        return dialog;
    };
    auto* list = OpenUsers();
    Select(*list, 2);
    list->ActionOuvrirExecute();
    Pump();
    ASSERT_NE(list->FindEditor(2), nullptr);
    sink_.Clear();
    list->ActionUtilisateurImporterExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(122)});
    // The check comes before the wizard is created, not merely before it is shown.
    EXPECT_EQ(wizards, 0);

    // Closed, the editor no longer stands in the way; the wizard's users are listed after it.
    ASSERT_TRUE(EditionWindowLookup::Close(list->FindEditor(2)));
    Pump();
    // Inserted after the list was read, in place of what a wizard would import: it can be listed
    // only if the action reads the list again.
    AddUser(3, "TROIS");
    list->ActionUtilisateurImporterExecute();
    EXPECT_EQ(wizards, 1);
    EXPECT_NE(ItemOf(*list, 3), -1);
}

TEST_F(UserListWindowTest, ClickingAnItemFrontsThatUsersOpenEditor) {
    AddUser(2, "DEUX");
    AddUser(3, "TROIS");
    auto* list = OpenUsers();
    Select(*list, 2);
    list->ActionOuvrirExecute();
    // Opened second, so the editor of user 3 is in front and a change of window is visible.
    Select(*list, 3);
    list->ActionOuvrirExecute();
    Pump();
    QWidget* two = list->FindEditor(2);
    ASSERT_NE(two, nullptr);
    // Cleared to show that a click fronts the editor without selecting the item for the actions.
    list->SelectedIndex = -1;
    list->DBAdvSmoothListBox2ItemClick(ItemOf(*list, 2));
    Pump();
    EXPECT_EQ(Area()->activeSubWindow()->widget(), two);
    EXPECT_EQ(list->SelectedIndex, -1);
}

TEST_F(UserListWindowTest, SortDialogSettingsAreKeptOnlyWhenAccepted) {
    // A family for the dialog to offer; user 2 belongs to it and has the status chosen below.
    Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_VALIDE, FAM_SOCIETE)"
         " VALUES (3, 'Quai', 'O', 1)");
    AddUser(2, "DEUX", 4, 3);
    auto* list = OpenUsers();

    OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TdlgUtilisateurTri*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->btnAnnuler->click();
    });
    list->ActionUtilisateurTrierExecute();
    // SetUp removed the key, so its absence proves that cancelling wrote nothing.
    EXPECT_FALSE(Registry::KeyExists(Registry::Root::User, UserListSettings::RegistryKey));

    OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TdlgUtilisateurTri*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The family list is of use with criterion 1 alone and appears when that button is chosen.
        EXPECT_TRUE(dialog->cbFamilles->isHidden());
        dialog->rgrpTri->button(2)->click();
        dialog->rgrpCritere->button(1)->click();
        EXPECT_FALSE(dialog->cbFamilles->isHidden());
        dialog->cbFamilles->setCurrentIndex(dialog->cbFamilles->findText("Quai"));
        // The entries are shifted by one against the statuses: index 5 is status 4, as `expected`
        // shows.
        dialog->cbStatut->setCurrentIndex(5);
        dialog->btnValider->click();
    });
    list->ActionUtilisateurTrierExecute();
    const UserListSettings expected{2, 1, 3, 4};
    EXPECT_EQ(list->Settings, expected);
    // The accepted settings apply at once to the list already open.
    EXPECT_EQ(Numbers(*list), QList<qint32>{2});
    UserListSettings stored;
    stored.Read();
    EXPECT_EQ(stored, expected);

    // A new list reads them back at its show, and its dialog shows them.
    auto* again = OpenUsers();
    EXPECT_EQ(again->Settings, expected);
    // Shows the way back: the stored status 4 selects entry 5 again, and family 3 is shown by its
    // name.
    OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TdlgUtilisateurTri*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->rgrpTri->checkedId(), 2);
        EXPECT_EQ(dialog->cbFamilles->currentText(), "Quai");
        EXPECT_EQ(dialog->cbStatut->currentIndex(), 5);
        dialog->btnAnnuler->click();
    });
    again->ActionUtilisateurTrierExecute();
}

TEST_F(UserListWindowTest, OutilsOpensItsMenuBelowTheHomeWindowsCorner) {
    auto* list = OpenUsers();
    // The menu opens at a fixed offset from the home window, 80 across and 90 down, wherever the
    // list itself stands.
    EXPECT_EQ(list->OutilsPosition(), QPoint(home_->x() + 80, home_->y() + 90));
    // The comparison covers the order of the entries as well as their presence.
    EXPECT_EQ(list->PopupMenu2->actions(),
              (QList<QAction*>{list->ActionUtilisateurTrier, list->ActionUtilisateurImporter,
                               list->ImprimerAction, list->Exporter}));
}

TEST_F(UserListWindowTest, TheProgramRegistersTheUserList) {
    HomeWindowFactory factory;
    RegisterUserWindows(factory, context_);
    // The factory finds the window by the same name that carries the rights on the users.
    QWidget* window = factory.Create("settings_users", home_.get(), session_.get());
    EXPECT_NE(qobject_cast<TfrmUtilisateurs*>(window), nullptr);
}

} // namespace
} // namespace tess::test

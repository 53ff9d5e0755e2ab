// The shell's own widgets on the offscreen platform: the toggle, the text
// box with a picture button, the navigator bar, the card view over a memory
// table of databases, the cards of both windows (configurator and users) as
// the windows set them up, and the translations of cxsp.ini.
#include "RecordingPresenter.h"
#include "TestSupport.h"

#include "config/Xelta.Config.Bases.h"
#include "dbconfig/fDBConfig.h"
#include "platform/data/FDMemTable.h"
#include "platform/ini/Localizer.h"
#include "shell/AppStart.h"
#include "users/ui/fUsuariosPermisos.h"
#include "widgets/ButtonEdit.h"
#include "widgets/CardView.h"
#include "widgets/DBControls.h"
#include "widgets/DBNavigator.h"
#include "widgets/DataLink.h"
#include "widgets/DialogSupport.h"
#include "widgets/Styles.h"
#include "widgets/ToggleSwitch.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using TestSupport::S;

// Types AText into AWidget as key presses, any characters.
void Type(QWidget *AWidget, const QString &AText)
{
    for (const QChar c : AText) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(AWidget, &press);
    }
}

void LanguageChanged()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

QString ShippedCxsp()
{
    return TestSupport::SourceDir() + S("/src/dbconfig/cxsp.ini");
}

// A card view over a memory table of three databases, shown and active.
struct TCards
{
    TFDMemTable Table;
    TDataSource Source;
    TCardView View;

    TCards()
    {
        TConfigBases::DefinirCampos(&Table);
        Table.Open();
        for (const char *name : {"Matriz", "Norte", "Sur"}) {
            Table.Append();
            Table.FieldByName(S("Descripcion"))->SetAsString(S(name));
            Table.FieldByName(S("Servidor"))->SetAsString(S("srv-") + S(name));
            Table.FieldByName(S("Clave"))->SetAsString(S("clave-") + S(name));
            Table.Post();
        }
        Table.First();
        Source.SetDataSet(&Table);
        View.AddRow(TCardRow(S("Descripcion")));
        for (const char *field : {"Servidor", "Base", "Usuario", "Clave"})
            View.AddRow(TCardRow(S(field), S(field) + S(":"),
                                 QByteArray(field) == "Clave" ? TCardRowKind::Masked : TCardRowKind::Text));
        View.SetDataSource(&Source);
        View.resize(564, 300);
        View.show();
        View.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&View));
        View.setFocus();
    }
    QString Field(const char *AName) { return Table.FieldByName(S(AName))->AsString(); }
};

// The cards of a window as it sets them up, over a memory table of three
// records, in a window with a text box after them.
// Where Tab leads once it has left a card view: the navigator's buttons are
// tab stops of their own (each action reachable by keyboard), then the next
// control of the window.
QWidget *TabPastNavigator(TCardView *AView)
{
    for (int i = 0; i < 20; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (focus == AView)
            return focus;
        if (!qobject_cast<QToolButton *>(focus) || !AView->Navigator()->isAncestorOf(focus))
            return focus;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return QApplication::focusWidget();
}

struct TWindowCards
{
    TFDMemTable Table;
    TDataSource Source;
    QWidget Window;
    TCardView *View;
    QLineEdit *After;

    explicit TWindowCards(const QString &AConfiguration)
        : View(new TCardView(&Window))
    {
        if (AConfiguration == S("configurator")) {
            TConfigBases::DefinirCampos(&Table);
            ConfigurarTarjetasBases(View);
            Fill(S("Descripcion"), {"Matriz", "Norte", "Sur"});
        } else {
            Table.AddFieldDef(S("Opcion"), TFieldType::ftString, 50);
            Table.AddFieldDef(S("Permiso"), TFieldType::ftBoolean);
            ConfigurarTarjetasPermisos(View);
            Fill(S("Opcion"), {"Autorizar", "Consultar", "Imprimir"});
        }
        Source.SetDataSet(&Table);
        View->SetDataSource(&Source);
        View->setGeometry(0, 0, 564, 300);
        After = new QLineEdit(&Window);
        After->move(0, 310);
        Window.resize(564, 340);
        Window.show();
        Window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Window));
        View->setFocus();
    }
    void Fill(const QString &AField, std::initializer_list<const char *> ATexts)
    {
        Table.Open();
        for (const char *text : ATexts) {
            Table.Append();
            Table.FieldByName(AField)->SetAsString(S(text));
            Table.Post();
        }
        Table.First();
    }
    QString Info() const { return View->Navigator()->findChild<QLabel *>()->text(); }
    void ClickCard(int ARow)
    {
        QTest::mouseClick(View->viewport(), Qt::LeftButton, {},
                          View->visualRect(View->model()->index(ARow, View->modelColumn())).center());
    }
};

// Both windows' cards: the configurator's "Mult Base" and the users'
// permissions.
void AddCardConfigurations()
{
    QTest::addColumn<QString>("configuration");
    QTest::addColumn<int>("cells");
    QTest::newRow("configurator") << S("configurator") << 5;
    QTest::newRow("users") << S("users") << 2;
}

// The two configurations of the switch, captioned alike: on its own, and on
// the Boolean field Permiso of a one-row table (Null at first).
struct TToggles
{
    TFDMemTable Table;
    TDataSource Source;
    TToggleSwitch Plain{S("Es multibase")};
    TDBToggleSwitch OnField{S("Es multibase")};

    TToggles()
    {
        Table.AddFieldDef(S("Permiso"), TFieldType::ftBoolean);
        Table.Open();
        Table.Append();
        Table.Post();
        Source.SetDataSet(&Table);
        OnField.SetDataSource(&Source, S("Permiso"));
    }
};

} // namespace

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitApplication(*qApp, S("Configurar Conexión a Base de datos"));
        CreateXeltaMsg();
    }
    void cleanupTestCase() { FreeXeltaMsg(); }

    // The configurator's switch and the one on a Boolean field (the users
    // windows) are one widget: a change by code reports like a click, a click
    // anywhere on it or Space flips it; the one on a field writes each change.
    void toggleReportsChangesByCodeAsClicks_data()
    {
        QTest::addColumn<bool>("onField");
        QTest::addColumn<QString>("stateOn");
        QTest::addColumn<QString>("stateOff");
        QTest::newRow("switch") << false << QString() << QString();
        QTest::newRow("on a field") << true << S("Si") << S("No");
    }
    void toggleReportsChangesByCodeAsClicks()
    {
        QFETCH(bool, onField);
        QFETCH(QString, stateOn);
        QFETCH(QString, stateOff);
        TToggles toggles;
        TToggleSwitch &swi = onField ? static_cast<TToggleSwitch &>(toggles.OnField) : toggles.Plain;
        // What the field holds: Null (shown as off) until the switch writes it.
        const auto stored = [&]() -> QVariant {
            if (!onField)
                return swi.Checked();
            const TField *field = toggles.Table.FieldByName(S("Permiso"));
            return field->IsNull() ? QVariant() : QVariant(field->AsBoolean());
        };
        QSignalSpy clicks(&swi, &QAbstractButton::toggled);
        swi.SetChecked(false); // no change, no click
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(swi.StateText(), stateOff);
        QCOMPARE(stored(), onField ? QVariant() : QVariant(false));
        swi.SetChecked(true);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toBool(), true);
        QCOMPARE(swi.StateText(), stateOn);
        QCOMPARE(stored(), QVariant(true));
        swi.resize(swi.sizeHint());
        QTest::mouseClick(&swi, Qt::LeftButton, Qt::NoModifier, QPoint(swi.width() - 2, swi.height() / 2));
        QVERIFY(!swi.Checked());
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(stored(), QVariant(false));
        QTest::keyClick(&swi, Qt::Key_Space);
        QVERIFY(swi.Checked());
        QCOMPARE(stored(), QVariant(true));
        QCOMPARE(swi.text(), S("Es multibase"));
    }

    // One paint: with the same caption, state texts and state, both look
    // the same; without state texts the track keeps its size.
    void toggleLooksTheSameOnAField_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("off") << false << true;
        QTest::newRow("on") << true << true;
        QTest::newRow("off, disabled") << false << false;
        QTest::newRow("on, disabled") << true << false;
    }
    void toggleLooksTheSameOnAField()
    {
        QFETCH(bool, on);
        QFETCH(bool, enabled);
        TToggles toggles;
        toggles.Plain.SetStateTexts(S("Si"), S("No"));
        toggles.Plain.SetChecked(on);
        toggles.OnField.SetChecked(on);
        QCOMPARE(toggles.OnField.Checked(), on);
        QCOMPARE(toggles.OnField.sizeHint(), toggles.Plain.sizeHint());
        for (TToggleSwitch *swi : {static_cast<TToggleSwitch *>(&toggles.OnField), &toggles.Plain}) {
            swi->setEnabled(enabled);
            swi->resize(swi->sizeHint());
        }
        const QImage plain = toggles.Plain.grab().toImage();
        QCOMPARE(toggles.OnField.grab().toImage(), plain);
        // The state text is drawn: without it the track looks otherwise.
        toggles.Plain.SetStateTexts(QString(), QString());
        QVERIFY(toggles.Plain.sizeHint().width() <= toggles.OnField.sizeHint().width());
        toggles.Plain.resize(toggles.OnField.size());
        QVERIFY(toggles.Plain.grab().toImage() != plain);
    }

    // The configurator, its data module's styles and the users dialogs get
    // "Segoe UI" from one place: where it is not installed, all of them show
    // the first installed face of the substitutes.
    void segoeUiIsOneFont()
    {
        const QFont font = FuenteSegoe(13, QFont::Bold);
        QCOMPARE(font.family(), S("Segoe UI"));
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(font.weight(), QFont::Bold);
        const QString shown = QFontInfo(FuenteSegoe(12)).family();
        const QStringList installed = QFontDatabase::families();
        if (!installed.contains(S("Segoe UI"))) {
            QString first;
            QStringList packages;
            for (const TSustitutoSegoe &s : SustitutosSegoe()) {
                if (installed.contains(s.Familia, Qt::CaseInsensitive)) {
                    first = s.Familia;
                    break;
                }
                packages << (s.Paquete.isEmpty() ? S("\"%1\" (no Debian package)").arg(s.Familia)
                                                 : S("\"%1\" (%2)").arg(s.Familia, s.Paquete));
            }
            if (first.isEmpty())
                QFAIL(qPrintable(
                    S("no face that replaces \"Segoe UI\" is installed; missing: %1").arg(packages.join(S(", ")))));
            QCOMPARE(shown, first);
            QCOMPARE(QFontInfo(FuenteSegoe(13, QFont::Bold)).family(), first);
        }
        TXeltaDialog dialog(nullptr, S("Editar permiso"), 423, 188);
        QCOMPARE(QFontInfo(dialog.font()).family(), shown);
        QCOMPARE(dialog.font().pixelSize(), 12);
    }

    // The picture button inside a box is the tab stop right after the box,
    // so that its action needs no mouse; a click leaves the focus alone.
    void buttonEditButtonIsTheNextTabStop()
    {
        QWidget window;
        auto *first = new QLineEdit(&window);
        auto *bed = new TButtonEdit(&window);
        auto *last = new QLineEdit(&window);
        QSignalSpy clicks(bed, &TButtonEdit::ButtonClick);
        bed->Button()->trigger();
        QCOMPARE(clicks.count(), 1);
        for (QToolButton *button : bed->findChildren<QToolButton *>())
            QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), bed);
        QTest::keyClick(bed, Qt::Key_Tab);
        auto *button = qobject_cast<QToolButton *>(QApplication::focusWidget());
        QVERIFY2(button && bed->isAncestorOf(button), "the box's picture button follows the box");
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicks.count(), 2);
        QTest::keyClick(button, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), last);
    }

    void localizerTranslatesOwnTexts()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(S("cxsp.ini"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[1033]\r\nAppend record=Add\r\n[2058]\r\nappend RECORD=Agregar\r\nAppend record=Segundo\r\n"
                    "Delete record=\r\n");
        }
        TcxLocalizer loc;
        loc.LoadFromFile(file);
        QVERIFY(loc.HasLanguage(2058));
        QVERIFY(loc.HasLanguage(1033));
        loc.SetLocale(2058);
        QCOMPARE(TDBNavigator::Hint(TNavigateBtn::nbAppend), S("Append record")); // not active yet
        loc.SetActive(true);
        QCOMPARE(TDBNavigator::Hint(TNavigateBtn::nbAppend), S("Agregar")); // letter case ignored, first wins
        QCOMPARE(TDBNavigator::Hint(TNavigateBtn::nbDelete), S("Delete record")); // empty falls through
        QCOMPARE(TDBNavigator::Hint(TNavigateBtn::nbEdit), S("Edit record"));
        loc.SetLocale(1033);
        QCOMPARE(TDBNavigator::Hint(TNavigateBtn::nbAppend), S("Add"));
        loc.SetActive(false);
        QCOMPARE(TDBNavigator::Hint(TNavigateBtn::nbAppend), S("Append record"));

        TcxLocalizer missing;
        missing.LoadFromFile(dir.filePath(S("no-existe.ini")));
        QVERIFY(!missing.HasLanguage(2058));
    }

    // Every text of our widgets has its Spanish text in the shipped file,
    // and the navigator shows it once the localizer is active.
    void shippedCxspCoversOwnTexts()
    {
        TcxLocalizer loc;
        loc.LoadFromFile(ShippedCxsp());
        loc.SetLocale(2058);
        QStringList texts{S("Delete record?"), S("<No data to display>")};
        for (int b = int(TNavigateBtn::nbFirst); b <= int(TNavigateBtn::nbCancel); ++b)
            texts << TDBNavigator::Hint(TNavigateBtn(b));
        for (const QString &text : texts)
            QVERIFY2(!loc.Translate(text).isEmpty(), qPrintable(text));

        TDBNavigator nav;
        loc.SetActive(true);
        LanguageChanged();
        QCOMPARE(nav.Button(TNavigateBtn::nbAppend)->toolTip(), S("Agregar registro"));
        QCOMPARE(nav.Button(TNavigateBtn::nbPost)->toolTip(), S("Guardar cambios"));
        loc.SetActive(false);
        LanguageChanged();
        QCOMPARE(nav.Button(TNavigateBtn::nbAppend)->toolTip(), S("Append record"));
    }

    void navigatorStatesAndCounter()
    {
        TFDMemTable table;
        TConfigBases::DefinirCampos(&table);
        TDataSource source;
        source.SetDataSet(&table);
        TDBNavigator nav;
        nav.SetInfoPanelPattern(S("[RecordIndex] de [RecordCount]"));
        nav.SetDataSource(&source);
        QCOMPARE(nav.InfoText(), S("0 de 0"));
        QVERIFY(!nav.Button(TNavigateBtn::nbAppend)->isEnabled()); // closed

        table.Open();
        QVERIFY(nav.Button(TNavigateBtn::nbAppend)->isEnabled());
        QVERIFY(!nav.Button(TNavigateBtn::nbDelete)->isEnabled());
        QVERIFY(!nav.Button(TNavigateBtn::nbEdit)->isEnabled());
        for (const char *name : {"A", "B", "C"}) {
            nav.BtnClick(TNavigateBtn::nbAppend);
            const int added = table.RecNo();
            QCOMPARE(nav.InfoText(), S("%1 de %1").arg(added)); // counted while it is added
            QVERIFY(nav.Button(TNavigateBtn::nbPost)->isEnabled());
            QVERIFY(nav.Button(TNavigateBtn::nbCancel)->isEnabled());
            QVERIFY(!nav.Button(TNavigateBtn::nbEdit)->isEnabled());
            table.FieldByName(S("Descripcion"))->SetAsString(S(name));
            nav.BtnClick(TNavigateBtn::nbPost);
        }
        QCOMPARE(nav.InfoText(), S("3 de 3"));
        table.First();
        QCOMPARE(nav.InfoText(), S("1 de 3"));
        QVERIFY(!nav.Button(TNavigateBtn::nbPrior)->isEnabled());
        QVERIFY(nav.Button(TNavigateBtn::nbNext)->isEnabled());
        nav.BtnClick(TNavigateBtn::nbNext);
        QCOMPARE(nav.InfoText(), S("2 de 3"));

        nav.BtnClick(TNavigateBtn::nbEdit);
        table.FieldByName(S("Descripcion"))->SetAsString(S("B2"));
        nav.BtnClick(TNavigateBtn::nbCancel);
        QCOMPARE(table.FieldByName(S("Descripcion"))->AsString(), S("B"));
        QCOMPARE(table.State(), TDataSetState::dsBrowse);

        // Deleting asks first; Cancel keeps the record.
        RecordingPresenter boxes;
        boxes.Answer(IDCANCEL);
        nav.BtnClick(TNavigateBtn::nbDelete);
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Last().Text, S("Delete record?"));
        QCOMPARE(boxes.Last().Flags, MB_OKCANCEL | MB_ICONQUESTION);
        QCOMPARE(table.RecordCount(), 3);
        boxes.Answer(IDOK);
        nav.BtnClick(TNavigateBtn::nbDelete);
        QCOMPARE(table.RecordCount(), 2);
        QCOMPARE(nav.InfoText(), S("2 de 2"));
    }

    void navigatorShowsErrors()
    {
        TFDMemTable table;
        TConfigBases::DefinirCampos(&table);
        table.Open();
        table.SetReadOnly(true);
        TDataSource source;
        source.SetDataSet(&table);
        TDBNavigator nav;
        nav.SetDataSource(&source);
        RecordingPresenter boxes;
        nav.BtnClick(TNavigateBtn::nbAppend);
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Last().Flags, MB_ICONERROR);
        QVERIFY(boxes.Last().Text.contains(S("read-only")));
    }

    // A data link reports its source and the source's current dataset only:
    // pointed elsewhere, it hears nothing more of the old ones.
    void dataLinkFollowsItsSourceAndDropsTheOld()
    {
        TFDMemTable first;
        TFDMemTable second;
        TConfigBases::DefinirCampos(&first);
        TConfigBases::DefinirCampos(&second);
        TDataSource source;
        TDataSource other;
        source.SetDataSet(&first);
        TDataLink link;
        QSignalSpy changed(&link, &TDataLink::DataSetChanged);
        QSignalSpy resets(&link, &TDataLink::ModelReset);
        QSignalSpy states(&link, &TDataLink::StateChanged);
        link.SetDataSource(&source);
        QCOMPARE(changed.count(), 1);
        first.Open();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(link.Column(S("Servidor")), 1);
        QCOMPARE(link.Column(S("NoExiste")), -1);

        source.SetDataSet(&second);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(link.DataSet(), &second);
        QCOMPARE(link.Column(S("Servidor")), -1); // closed
        first.Close();
        first.Open();
        QCOMPARE(resets.count(), 1); // the old dataset is not heard
        second.Open();
        QCOMPARE(resets.count(), 2);

        link.SetDataSource(&other);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(link.DataSet(), nullptr);
        const int before = int(states.count());
        second.Append();
        second.Cancel();
        QCOMPARE(states.count(), before); // nor the old source
    }

    void cardsFollowTheDataset()
    {
        TCards cards;
        QCOMPARE(cards.View.model()->rowCount(), 3);
        QCOMPARE(cards.View.currentIndex().row(), 0);
        cards.Table.Last();
        QCOMPARE(cards.View.currentIndex().row(), 2);
        QTest::mouseClick(cards.View.viewport(), Qt::LeftButton, {},
                          cards.View.visualRect(cards.View.model()->index(1, 0)).center());
        QCOMPARE(cards.Table.RecNo(), 2);
        QCOMPARE(cards.Field("Descripcion"), S("Norte"));
        // Two cards side by side, the second to the right of the first.
        const QRect first = cards.View.visualRect(cards.View.model()->index(0, 0));
        const QRect second = cards.View.visualRect(cards.View.model()->index(1, 0));
        QCOMPARE(second.top(), first.top());
        QCOMPARE(second.left() - first.right() - 1, 2 * cards.View.CardIndent());
        QVERIFY(cards.View.Navigator()->isVisible());
    }

    // The navigator deletes the current card, also the last one, whose
    // removal makes the view move to the card before it.
    void deleteRemovesTheCurrentCard_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first") << 1 << QStringList{S("Norte"), S("Sur")};
        QTest::newRow("middle") << 2 << QStringList{S("Matriz"), S("Sur")};
        QTest::newRow("last") << 3 << QStringList{S("Matriz"), S("Norte")};
    }
    void deleteRemovesTheCurrentCard()
    {
        QFETCH(int, card);
        QFETCH(QStringList, left);
        RecordingPresenter boxes;
        TCards cards;
        cards.Table.SetRecNo(card);
        cards.View.Navigator()->BtnClick(TNavigateBtn::nbDelete);
        QStringList descriptions;
        for (cards.Table.First(); !cards.Table.Eof(); cards.Table.Next())
            descriptions << cards.Field("Descripcion");
        QCOMPARE(descriptions, left);
    }

    void draggingMovesFromCardToCard()
    {
        TCards cards;
        QWidget *viewport = cards.View.viewport();
        const QPoint first = cards.View.visualRect(cards.View.model()->index(0, 0)).center();
        const QPoint second = cards.View.visualRect(cards.View.model()->index(1, 0)).center();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, first);
        QCOMPARE(cards.Table.RecNo(), 1);
        QMouseEvent move(QEvent::MouseMove, second, viewport->mapToGlobal(second), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QCOMPARE(cards.View.currentIndex().row(), 1);
        QCOMPARE(cards.Table.RecNo(), 2);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, second);
    }

    void newCardEditsFirstCellThenTabAndEnterMove()
    {
        TCards cards;
        cards.View.Navigator()->BtnClick(TNavigateBtn::nbAppend);
        QCOMPARE(cards.Table.State(), TDataSetState::dsInsert);
        QCOMPARE(cards.View.currentIndex().row(), 3);
        QCOMPARE(cards.View.FocusedRow(), 0);
        QLineEdit *editor = cards.View.Editor();
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->maxLength(), 25);

        QTest::keyClicks(editor, S("Oeste"));
        QCOMPARE(cards.Field("Descripcion"), S("Oeste"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(cards.View.FocusedRow(), 1);
        QCOMPARE(QApplication::focusWidget(), cards.View.Editor());
        QTest::keyClicks(cards.View.Editor(), S("srv-oeste"));
        QTest::keyClick(cards.View.Editor(), Qt::Key_Return);
        QCOMPARE(cards.View.FocusedRow(), 2);
        QTest::keyClick(cards.View.Editor(), Qt::Key_Backtab);
        QCOMPARE(cards.View.FocusedRow(), 1);

        cards.View.SetFocusedRow(4);
        QCOMPARE(cards.View.Editor()->echoMode(), QLineEdit::Password);
        Type(cards.View.Editor(), S("ñ€Ω"));
        QCOMPARE(cards.Field("Clave"), S("ñ€")); // Ω is no Windows-1252 character: refused while typing

        cards.View.Navigator()->BtnClick(TNavigateBtn::nbPost);
        QCOMPARE(cards.Table.State(), TDataSetState::dsBrowse);
        QVERIFY(!cards.View.Editor());
        QCOMPARE(cards.Table.RecordCount(), 4);
        QCOMPARE(cards.Field("Servidor"), S("srv-oeste"));
        QCOMPARE(cards.View.Navigator()->InfoText(), S("4 of 4"));
    }

    void typingEditsAndEscapeCancels()
    {
        TCards cards;
        cards.View.SetFocusedRow(1);
        QTest::keyClick(&cards.View, 'o');
        QCOMPARE(QApplication::focusWidget(), cards.View.Editor());
        QTest::keyClicks(QApplication::focusWidget(), S("tr"));
        QTest::keyClick(&cards.View, 'o'); // a key the view gets goes on in the editor
        QCOMPARE(cards.Table.State(), TDataSetState::dsEdit);
        QCOMPARE(cards.Field("Servidor"), S("otro"));
        QTest::keyClick(cards.View.Editor(), Qt::Key_Escape);
        QCOMPARE(cards.Table.State(), TDataSetState::dsBrowse);
        QCOMPARE(cards.Field("Servidor"), S("srv-Matriz"));
        QVERIFY(!cards.View.Editor());
    }

    void movingToAnotherCardPosts()
    {
        TCards cards;
        cards.View.SetFocusedRow(3);
        QVERIFY(cards.View.ShowEditor());
        QTest::keyClicks(cards.View.Editor(), S("admin"));
        // Past the last cell of the card: the next card's first cell.
        cards.View.SetFocusedRow(4);
        QTest::keyClick(cards.View.Editor(), Qt::Key_Tab);
        QCOMPARE(cards.Table.State(), TDataSetState::dsBrowse);
        QCOMPARE(cards.Table.RecNo(), 2);
        QCOMPARE(cards.View.FocusedRow(), 0);
        cards.Table.First();
        QCOMPARE(cards.Field("Usuario"), S("admin"));
    }

    // Tab and Enter move from cell to cell and across cards; Shift+Tab goes
    // back; Tab leaves the view after the last cell of the last card.
    void cardsTabAndEnterMoveBetweenCells_data() { AddCardConfigurations(); }
    void cardsTabAndEnterMoveBetweenCells()
    {
        QFETCH(QString, configuration);
        QFETCH(int, cells);
        TWindowCards cards(configuration);
        QCOMPARE(cards.View->FocusedRow(), 0);
        for (int cell = 1; cell < cells; ++cell) {
            QTest::keyClick(cards.View, Qt::Key_Tab);
            QCOMPARE(cards.View->FocusedRow(), cell);
            QCOMPARE(cards.Table.RecNo(), 1);
        }
        QTest::keyClick(cards.View, Qt::Key_Return);
        QCOMPARE(cards.Table.RecNo(), 2);
        QCOMPARE(cards.View->currentIndex().row(), 1);
        QCOMPARE(cards.View->FocusedRow(), 0);
        QTest::keyClick(cards.View, Qt::Key_Backtab);
        QCOMPARE(cards.Table.RecNo(), 1);
        QCOMPARE(cards.View->FocusedRow(), cells - 1);
        QCOMPARE(QApplication::focusWidget(), cards.View);

        cards.Table.Last();
        QCOMPARE(cards.View->currentIndex().row(), 2);
        cards.View->SetFocusedRow(cells - 1);
        QTest::keyClick(cards.View, Qt::Key_Tab);
        QCOMPARE(TabPastNavigator(cards.View), cards.After);
        QCOMPARE(cards.Table.RecNo(), 3);
    }

    // The info panel counts the current card as the user moves.
    void cardsInfoTextFollowsTheCurrentCard_data() { AddCardConfigurations(); }
    void cardsInfoTextFollowsTheCurrentCard()
    {
        QFETCH(QString, configuration);
        TWindowCards cards(configuration);
        QCOMPARE(cards.Info(), S("1 de 3"));
        cards.ClickCard(1);
        QCOMPARE(cards.Table.RecNo(), 2);
        QCOMPARE(cards.Info(), S("2 de 3"));
        QTest::keyClick(cards.View, Qt::Key_Return, {}); // within the card or to the next one
        QCOMPARE(cards.Info(), S("%1 de 3").arg(cards.Table.RecNo()));
        cards.ClickCard(2);
        QCOMPARE(cards.Info(), S("3 de 3"));
    }

    // The navigator's Delete asks first; Cancel keeps the record.
    void cardsDeleteAsksFirst_data() { AddCardConfigurations(); }
    void cardsDeleteAsksFirst()
    {
        QFETCH(QString, configuration);
        TWindowCards cards(configuration);
        cards.ClickCard(1);
        QToolButton *remove = cards.View->Navigator()->Button(TNavigateBtn::nbDelete);
        QVERIFY(remove->isVisible());
        RecordingPresenter boxes;
        boxes.Answer(IDCANCEL);
        remove->click();
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Last().Text, S("Delete record?"));
        QCOMPARE(boxes.Last().Flags, MB_OKCANCEL | MB_ICONQUESTION);
        QCOMPARE(cards.Table.RecordCount(), 3);
        QCOMPARE(cards.View->model()->rowCount(), 3);
        boxes.Answer(IDOK);
        remove->click();
        QCOMPARE(boxes.Boxes().size(), 2);
        QCOMPARE(cards.Table.RecordCount(), 2);
        QCOMPARE(cards.View->model()->rowCount(), 2);
        QCOMPARE(cards.Info(), S("%1 de 2").arg(cards.Table.RecNo()));
        QCOMPARE(cards.View->currentIndex().row() + 1, cards.Table.RecNo());
    }

    void tabLeavesAfterLastCell()
    {
        QWidget window;
        TCards cards;
        cards.View.setParent(&window);
        auto *after = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        cards.Table.Last();
        cards.View.setFocus();
        cards.View.SetFocusedRow(4);
        QTest::keyClick(&cards.View, Qt::Key_Tab);
        QCOMPARE(TabPastNavigator(&cards.View), after);
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"

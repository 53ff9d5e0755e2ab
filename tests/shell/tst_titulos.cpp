// Every window and box carries exactly its caption as the window system sees
// it: the program run as a process on Qt's X11 platform under an X server of
// the test's own, each window's _NET_WM_NAME read by xprop. Qt appends the
// application's display name to titles and names a window with an empty
// title after the program; neither may show.
#include "TestSupport.h"
#include "XvfbServer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using TestSupport::S;

class TstTitulos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void captionsAsGiven();

private:
    // The window's _NET_WM_NAME as xprop prints it; "<...>" when xprop does
    // not answer with a text.
    QString NombreDe(const QString &AId) const;

    std::unique_ptr<TestSupport::XvfbServer> FServer;
    QString FXprop;
};

void TstTitulos::initTestCase()
{
    FXprop = QStandardPaths::findExecutable(S("xprop"));
    QVERIFY2(!FXprop.isEmpty(), "xprop is not installed (scripts/setup installs it)");
    FServer = std::make_unique<TestSupport::XvfbServer>();
    QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
}

QString TstTitulos::NombreDe(const QString &AId) const
{
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(S("DISPLAY"), FServer->Display());
    env.insert(S("LC_ALL"), S("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(FXprop, {S("-id"), AId, S("-notype"), S("_NET_WM_NAME")});
    if (!xprop.waitForFinished(20000))
        return S("<xprop did not finish>");
    // "_NET_WM_NAME = \"text\"", or nothing after "=" for an empty text
    // (an absent property reads "_NET_WM_NAME:  not found.").
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const QString prefix = S("_NET_WM_NAME =");
    if (!out.startsWith(prefix))
        return S("<") + out + S(">");
    const QString value = out.mid(prefix.size()).trimmed();
    if (value.isEmpty())
        return value;
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
        return S("<") + out + S(">");
    return value.mid(1, value.size() - 2);
}

void TstTitulos::captionsAsGiven()
{
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(S("DISPLAY"), FServer->Display());
    env.insert(S("QT_QPA_PLATFORM"), S("xcb"));
    env.remove(S("WAYLAND_DISPLAY"));
    // Qt 6.8's X11 platform asks the desktop portal for its settings over
    // D-Bus and frees the pending call only when the answer comes: a helper
    // that ends first leaks it, and LeakSanitizer's exit then swallows the
    // helper's last line. The captions do not depend on the portal.
    env.insert(S("QT_NO_XDG_DESKTOP_PORTAL"), S("1"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QDir(TestSupport::BinDir()).filePath(S("helper_titulos")), {});
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));

    QStringList seen;
    for (;;) {
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(60000);
        if (!helper.canReadLine())
            break;
        const QString line = QString::fromUtf8(helper.readLine()).trimmed();
        if (line == QLatin1String("done"))
            break;
        const QStringList parts = line.split(QLatin1Char('\t'));
        QVERIFY2(parts.size() == 2, qPrintable(line));
        seen << parts.at(0) + S(" = \"") + NombreDe(parts.at(1)) + S("\"");
        helper.write("\n");
    }
    QVERIFY(helper.waitForFinished(60000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QStringList expected{
        S("caja con titulo = \"Mi titulo\""),
        S("caja sin titulo = \"\""),
        S("caja con el titulo de la aplicacion = \"Probe App Title\""),
        S("pregunta = \"Confirmar\""),
        S("espera = \"Un momento por favor\""),
        S("espera con titulo = \"Conectando\""),
        S("espera con el titulo vaciado = \"\""),
        S("permisos = \"Permisos de usuarios\""),
        S("clave = \"Cambiar tu contraseña\""),
    };
    // Joined, so that a failure shows every caption.
    QCOMPARE(seen.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(TstTitulos)
#include "tst_titulos.moc"

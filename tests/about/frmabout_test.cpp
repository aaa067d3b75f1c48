/*
 * Drives the about box and its helpers through Qt Test. Each FrmAbout is built with recording
 * fakes for messages and the desktop, a fixed help path and an ini path in a temporary folder,
 * then shown and waited on before keys, mouse moves and clicks are sent. Closing is observed
 * through QPointer, which reads null only once the box's deferred deletion has been flushed with
 * sendPostedEvents. Plain tests cover the padding of the version text and the opacity helper. A
 * second fixture writes registry-style ini sections to check how GetKeyValue reads values and how
 * StartSysInfo starts a tool or reports that none is available.
 */
#include "about/frmabout.h"
#include "about/sysinfo.h"
#include "about/transp.h"
#include "about/versiontext.h"
#include "common/fakes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velkaro;
using namespace velkaro::test;

namespace {

class AboutBox : public testing::Test {
protected:
    // startSysInfo is swapped for a counter, so clicking the system information option runs
    // nothing. The box is created with a raw new, so tests that do not close it must delete it
    // themselves. Waiting for the window to be exposed lets hover and click events reach widgets
    // that have been laid out.
    QPointer<FrmAbout> make() {
        AboutServices s{messages, desktop, QStringLiteral("/opt/velkaro/ayuda.html"),
                        dir.filePath(QStringLiteral("registro.ini"))};
        s.startSysInfo = [this] { ++sysInfoStarts; };
        auto* box = new FrmAbout(s);
        box->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        return box;
    }
    // Which option is highlighted is read from its label's font underline, the only visible mark
    // the tests check.
    static bool underlined(QLabel* label) { return label->font().underline(); }

    QTemporaryDir dir;
    RecordingMessages messages;
    RecordingDesktop desktop;
    int sysInfoStarts = 0;
};

TEST_F(AboutBox, ShowsItsTextsTranslucent) {
    QPointer<FrmAbout> box = make();
    EXPECT_EQ(box->windowTitle(), u"Acerca de Velkaro XML");
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
              QString::fromUtf8("Versión 1.1.0123"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblDescription"))->text(),
              u"Visor de Archivos XML de Facturas CFDI");
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblEdition"))->text(), u"XML");
    EXPECT_EQ(box->lblOpt(0)->text(), u"Aceptar");
    EXPECT_EQ(box->lblOpt(1)->text(), QString::fromUtf8("Información del Sistema"));
    // 230 of 255 is about 0.902; the tolerance absorbs rounding of the stored opacity.
    EXPECT_NEAR(box->windowOpacity(), 230.0 / 255, 0.005);
    EXPECT_EQ(box->tmrRC()->interval(), 1500);
    // No message shows that the alpha value was accepted, unlike the refused values in the
    // WindowAlpha test.
    EXPECT_TRUE(messages.shown.empty());
    delete box;
}

TEST_F(AboutBox, EnterAndEscapeCloseOtherKeysDoNot) {
    // A fresh box is made for each key, because each closing key destroys it. The A and Space
    // clicks first show that other keys leave it open.
    for (const auto key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Enter}) {
        QPointer<FrmAbout> box = make();
        QTest::keyClick(box, Qt::Key_A);
        QTest::keyClick(box, Qt::Key_Space);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        QTest::keyClick(box, key);
        // The close goes through deferred deletion, so posted DeferredDelete events must be
        // delivered before the QPointer reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(box) << key; // closed and gone
    }
}

TEST_F(AboutBox, HoverMovesTheUnderlineAndTheTimerClearsIt) {
    QPointer<FrmAbout> box = make();
    QTest::mouseMove(box->lblOpt(0), QPoint(3, 3));
    EXPECT_TRUE(underlined(box->lblOpt(0)));
    EXPECT_FALSE(underlined(box->lblOpt(1)));
    EXPECT_TRUE(box->tmrRC()->isActive());
    QTest::mouseMove(box->lblOpt(1), QPoint(3, 3));
    EXPECT_FALSE(underlined(box->lblOpt(0))); // at once
    EXPECT_TRUE(underlined(box->lblOpt(1)));
    QTest::mouseMove(box->imgOpt(0), QPoint(5, 5)); // an icon underlines its label
    EXPECT_TRUE(underlined(box->lblOpt(0)));
    EXPECT_FALSE(underlined(box->lblOpt(1)));
    // Waits 200 ms past the 1500 ms interval, 1700 ms in all, so the timer has fired before the
    // underlines are checked.
    QTest::qWait(box->tmrRC()->interval() + 200); // the timer clears it
    EXPECT_FALSE(underlined(box->lblOpt(0)));
    EXPECT_FALSE(underlined(box->lblOpt(1)));
    delete box;
}

TEST_F(AboutBox, OptionsAndTheArtwork) {
    QPointer<FrmAbout> box = make();
    // Clicking the icon rather than the label still triggers the option, which is counted through
    // the replaced startSysInfo.
    QTest::mouseClick(box->imgOpt(1), Qt::LeftButton);
    EXPECT_EQ(sysInfoStarts, 1);
    QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("imgWeb")), Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 1u);
    // The artwork opens the help path given in make(), as a local file URL, through the recording
    // desktop.
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QStringLiteral("/opt/velkaro/ayuda.html")));
    QTest::mouseClick(box->lblOpt(0), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
}

// Another window is shown first so there is somewhere for activation to move; activating it is
// enough to close and delete the box.
TEST_F(AboutBox, ClosesWhenAnotherWindowBecomesActive) {
    QWidget main;
    main.resize(300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QPointer<FrmAbout> box = make();
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
}

// The revision is zero-padded to four digits, and a longer revision is kept whole rather than cut.
TEST(Version, RevisionHasAtLeastFourDigits) {
    EXPECT_EQ(VersionNumberText(1, 1, 123), u"1.1.0123");
    EXPECT_EQ(VersionNumberText(1, 1, 7), u"1.1.0007");
    EXPECT_EQ(VersionNumberText(1, 1, 12345), u"1.1.12345");
}

// The message count is checked before the -1 call, so only the refusal of 300 is shown to produce
// a message.
TEST(WindowAlpha, SetsTheOpacityOrRefusesTheValue) {
    RecordingMessages messages;
    QWidget window;
    EXPECT_TRUE(SetWindowAlpha(window, 230, messages));
    EXPECT_NEAR(window.windowOpacity(), 230.0 / 255, 0.005);
    EXPECT_FALSE(SetWindowAlpha(window, 300, messages));
    EXPECT_NEAR(window.windowOpacity(), 230.0 / 255, 0.005); // untouched
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(u" Source : modTransp"));
    EXPECT_FALSE(SetWindowAlpha(window, -1, messages));
}

class SystemInformation : public testing::Test {
protected:
    // Overwrites registro.ini in the temporary folder with the given bytes. An ASSERT inside this
    // void helper ends only the helper, not the test that called it.
    void keys(const QByteArray& ini) {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    QString file() const { return dir.filePath(QStringLiteral("registro.ini")); }
    QTemporaryDir dir;
    RecordingMessages messages;
};

TEST_F(SystemInformation, KeyValuesFromTheFile) {
    keys("; herramientas\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n"
         "Path = /usr/bin/hardinfo --resumen\n[OTRA]\nPATH=/no\n");
    QString value = QStringLiteral("antes");
    // Section path and key are matched regardless of case (software against SOFTWARE, PATH against
    // Path), the spaces around '=' are trimmed, and the PATH in [OTRA] is not the one read.
    EXPECT_TRUE(GetKeyValue(QStringLiteral("HKEY_LOCAL_MACHINE"),
                            QStringLiteral("software\\microsoft\\shared tools\\msinfo"),
                            QStringLiteral("PATH"), value, file()));
    EXPECT_EQ(value, u"/usr/bin/hardinfo --resumen");
    // A miss returns false and clears value, which still held the earlier result; a missing file
    // also returns false.
    EXPECT_FALSE(GetKeyValue(QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("SOFTWARE\\X"),
                             QStringLiteral("PATH"), value, file()));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(GetKeyValue(QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("SOFTWARE"),
                             QStringLiteral("PATH"), value, dir.filePath(QStringLiteral("no"))));
}

TEST_F(SystemInformation, WithoutValuesTheToolIsUnavailable) {
    // Two routes to the same message: there is no ini file at all, or the location section names a
    // folder that holds no tool.
    StartSysInfo(messages, dir.filePath(QStringLiteral("no-existe.ini")));
    keys("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\nMSINFO=/no/existe\n");
    StartSysInfo(messages, file());
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const auto& m : messages.shown) {
        EXPECT_EQ(m.text, u"System Information Is Unavailable At This Time");
        EXPECT_EQ(m.caption, u"Velkaro XML");
    }
}

TEST_F(SystemInformation, PathValueStartsThatProgramWithoutAShell) {
    // A harmless program: it writes a marker file named by its argument, whole before the
    // file has its name (the test reads it as soon as it is there).
    const QString marker = dir.filePath(QStringLiteral("marca con espacio"));
    const QString script = dir.filePath(QStringLiteral("herramienta.sh"));
    {
        QFile s(script);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("#!/bin/sh\necho \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"\n");
        s.setPermissions(s.permissions() | QFileDevice::ExeOwner);
    }
    // The PATH value quotes the script, an argument containing a semicolon, and the marker path
    // containing a space; each quoted part must reach the program as one argument.
    keys("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=\"" +
         script.toUtf8() + "\" \"hola; rm -rf /\" \"" + marker.toUtf8() + "\"\n");
    StartSysInfo(messages, file());
    EXPECT_TRUE(messages.shown.empty());
    // Polls at most 100 times every 50 ms, about 5 s, because the tool runs as a separate process.
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        QTest::qWait(50);
    QFile m(marker);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll(), "hola; rm -rf /\n"); // one argument, not a command
}

TEST_F(SystemInformation, LocationValueStartsItsTool) {
    QStringList started;
    const QString folder = dir.filePath(QStringLiteral("msinfo"));
    QDir().mkpath(folder);
    QFile tool(folder + QStringLiteral("/MSINFO32.EXE"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    keys("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\nMSINFO=" +
         folder.toUtf8() + "\n");
    // The third argument replaces process launching, so the empty file is recorded instead of run.
    // The expected program is MSINFO32.EXE inside the folder named by the location value.
    StartSysInfo(messages, file(), [&](const QString& program, const QStringList&) {
        started << program;
        return true;
    });
    EXPECT_EQ(started, QStringList{folder + QStringLiteral("/MSINFO32.EXE")});
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace

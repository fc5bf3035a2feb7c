// The 1-to-1 wizard from a URL, against a small HTTP server on 127.0.0.1.
#include "WizardFixture.h"

#include "jsonsource/FileDownloader.h"
#include "jsonsource/SourceOptions.h"
#include "support/LoopbackListener.h"
#include "session/ConvertSession.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/OpenUrlDlg.h"
#include "ui/wizard/WizardDialogs.h"

#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace tarnwick::test {

TEST_F(WizardDbTest, AUrlIsDownloadedOnAWorkerAndItsFileConfiguredAndLoaded)
{
    Sql("drop table if exists wiz_url; create table wiz_url (id integer, name text)");
    const std::string served = Home->file("site");
    std::filesystem::create_directories(served);
    Home->write("site/people.json", R"([{"id": 1, "name": "Ada"}, {"id": 2, "name": "Alan"}])");
    // A free port on the loopback interface for the local HTTP server.
    const int port = freeLoopbackPort();
    QProcess server;
    server.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                                             QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                             QStringLiteral("--directory"), QString::fromStdString(served)});
    ASSERT_TRUE(server.waitForStarted());
    // The query string is added to the URL, yet the suggested file name below still ends in
    // people.json.
    const QString url = "http://127.0.0.1:" + QString::number(port) + "/people.json?x=1";
    // Polls for up to 10000 ms until a download succeeds. An exception means the server is not
    // answering yet.
    ASSERT_TRUE(WaitFor([&] {
        try {
            TFileDownloader().Download(url.toStdString(), Home->file("probe.json"));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }, 10000));

    auto* wizard = new T1To1Wizard("Url", Database.get(), nullptr);
    Wizard = wizard;
    wizard->ShowWizard();
    TOpenUrlDlg* step = wizard->UrlDialog();
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(Visible(), step);
    // The URL step comes first, so it hides Back, while the source step after it keeps Back to
    // return here.
    EXPECT_TRUE(step->BackButton()->isHidden());
    EXPECT_FALSE(wizard->SourceDialog()->BackButton()->isHidden());

    // Next with an empty URL is refused with a message.
    Click("btnNext");
    EXPECT_EQ(ScriptedMessages().Texts().back(), QStringLiteral("Please enter URL."));
    auto* edit = Child<QLineEdit>(step, "edtUrl");
    QTest::keyClicks(edit, url);
    const QString saveTo = Child<QLineEdit>(step, "edtSaveToFileName")->text();
    EXPECT_TRUE(saveTo.endsWith(QStringLiteral("/Tarnwick/people.json"))) << saveTo.toStdString();
    // Next before downloading is refused, since the target file does not exist yet.
    Click("btnNext");
    EXPECT_EQ(ScriptedMessages().Texts().back(), "File " + saveTo + " not exists.");

    Click("btnSaveFile");
    // The download runs on a worker; once it ends, the progress bar must be full.
    ASSERT_TRUE(WaitFor([step] { return !step->Downloading(); }));
    auto* bar = Child<QProgressBar>(step, "pgSaveFile");
    EXPECT_EQ(bar->value(), bar->maximum());
    Click("btnNext");
    ASSERT_TRUE(WaitFor([&] { return Visible() == wizard->SourceDialog(); }));
    TWizardDlg* source = Visible();
    EXPECT_EQ(Child<QLineEdit>(source, "edtDataFile")->text(), saveTo);
    // The downloaded file is read on the page's worker.
    auto* tree = Child<QTreeWidget>(source, "tvNodes");
    ASSERT_TRUE(WaitFor([tree] { return tree->topLevelItemCount() == 1; }));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("[]"));
    auto* options = dynamic_cast<TSourceOptions*>(wizard->Session().SourceSetOptions().CurrentSourceOptions());
    ASSERT_NE(options, nullptr);
    // The source options keep the URL as given, query included.
    EXPECT_EQ(options->GetParam("Url"), url.toStdString());

    Click("btnNext");
    SetTarget(QStringLiteral("wiz_url"));
    Click("btnNext");
    RunAndWait();
    EXPECT_EQ(Number("select string_agg(name, ',' order by id) from wiz_url"), "Ada,Alan");
    // Stops the server and reaps the process.
    server.kill();
    server.waitForFinished();
}

} // namespace tarnwick::test

#include "sqlconsole/SqlSession.h"

#include <QMetaObject>

namespace tarnwick {
namespace {

QString MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()).trimmed();
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

} // namespace

TSqlSession::TSqlSession(QObject* parent)
    : QObject(parent), RowFetcher(std::make_unique<TSqlRowFetcher>(Conn)), Runner(*this)
{
}

TSqlSession::~TSqlSession()
{
    Queue.clear();
    Runner.RequestStop();
    Runner.Wait();
    RowFetcher.reset();
    Conn.Close();
    ApplyConn.Close();
}

void TSqlSession::SetConnectionSettings(const TConnection& source)
{
    Conn.Server = source.Server;
    Conn.Port = source.Port;
    Conn.Username = source.Username;
    Conn.Password = source.Password;
    Conn.Database = source.Database;
    Conn.SetProviderName(source.ProviderName());
    Conn.SetProviderOption("UseUnicode", source.ProviderOption("UseUnicode"));
    ApplyConn.Server = Conn.Server;
    ApplyConn.Port = Conn.Port;
    ApplyConn.Username = Conn.Username;
    ApplyConn.Password = Conn.Password;
    ApplyConn.Database = Conn.Database;
    ApplyConn.SetProviderName(Conn.ProviderName());
}

TConnection& TSqlSession::ApplyConnection()
{
    if (!ApplyConn.IsOpen())
        ApplyConn.Open();
    return ApplyConn;
}

void TSqlSession::EnsureOpen()
{
    if (!Conn.IsOpen())
        Conn.Open();
}

void TSqlSession::Post(TJob job, TDone done)
{
    const bool wasBusy = Busy();
    Queue.push_back({std::move(job), std::move(done)});
    if (!Running)
        StartNext();
    if (!wasBusy)
        emit busyChanged(true);
}

void TSqlSession::StartNext()
{
    if (Queue.empty())
        return;
    Runner.Wait();   // the last job's thread has made its report; let it end
    Current = std::move(Queue.front());
    Queue.pop_front();
    Running = true;
    try {
        Runner.Start([this](TTaskContext& context) {
            // A stop cancels whatever statement the job is waiting on.
            TScopedStopHook hook(context, [this] {
                Conn.Cancel();
                ApplyConn.Cancel();
            });
            Current.Job(context);
            return 0;
        });
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(this, [this, message] { Finish(message); }, Qt::QueuedConnection);
    }
}

void TSqlSession::TaskFinished(int)
{
    QMetaObject::invokeMethod(this, [this] { Finish({}); }, Qt::QueuedConnection);
}

void TSqlSession::TaskFailed(std::exception_ptr error)
{
    const QString message = MessageOf(error);
    QMetaObject::invokeMethod(this, [this, message] { Finish(message); }, Qt::QueuedConnection);
}

void TSqlSession::Finish(const QString& error)
{
    Runner.Wait();
    Running = false;
    TDone done = std::move(Current.Done);
    Current = {};
    if (done)
        done(error);
    if (!Running) {
        if (Queue.empty())
            emit busyChanged(false);
        else
            StartNext();
    }
}

} // namespace tarnwick

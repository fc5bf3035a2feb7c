/*
 * Lets any thread ask a run to stop and lets waits hook in to be woken. A thread-local pointer,
 * set by TStopScope, gives each thread its current request.
 */
#include "platform/StopRequest.h"

namespace tarnwick {
namespace {

// thread_local, so runs on different threads each see their own request.
thread_local TStopRequest* Current = nullptr;

} // namespace

void TStopRequest::Request()
{
    const std::lock_guard<std::mutex> guard(Lock);
    Requested_ = true;
    // Hooks run under the same lock that THook's destructor takes, so a hook cannot be removed
    // while it runs.
    for (const std::function<void()>& hook : Hooks)
        hook();
}

TStopRequest::THook::THook(TStopRequest* request, std::function<void()> onStop) : Request_(request)
{
    if (!Request_)
        return;
    const std::lock_guard<std::mutex> guard(Request_->Lock);
    // A std::list iterator stays valid while other hooks are added or erased, so the destructor
    // can erase exactly this entry.
    Entry = Request_->Hooks.insert(Request_->Hooks.end(), std::move(onStop));
}

TStopRequest::THook::~THook()
{
    if (!Request_)
        return;
    const std::lock_guard<std::mutex> guard(Request_->Lock);
    Request_->Hooks.erase(Entry);
}

TStopRequest* CurrentStop() { return Current; }

bool IsStopRequested()
{
    const TStopRequest* request = Current;
    return request && request->IsRequested();
}

// Saves the previous request, so nested scopes restore it on exit.
TStopScope::TStopScope(TStopRequest& request) : Previous(Current) { Current = &request; }

TStopScope::~TStopScope() { Current = Previous; }

} // namespace tarnwick

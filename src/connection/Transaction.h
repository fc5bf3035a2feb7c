#pragma once
// A transaction on a connection that rolls back when it goes out of scope
// without Commit, so a failure on the way never leaves half a change behind.
#include "connection/Connection.h"

namespace tarnwick {

class TTransaction {
public:
    explicit TTransaction(TConnection& connection);
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    ~TTransaction();

    void Commit();
    void Rollback();
    bool IsActive() const { return active_; }

private:
    TConnection& connection_;
    bool active_ = false;
};

} // namespace tarnwick

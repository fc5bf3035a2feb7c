/*
 * Starts a transaction on construction and rolls it back in the destructor unless Commit or
 * Rollback ran first.
 */
#include "connection/Transaction.h"

#include "log/Log.h"
#include "platform/Exception.h"

namespace tarnwick {

TTransaction::TTransaction(TConnection& connection) : connection_(connection)
{
    connection_.StartTransaction();
    active_ = true;
}

TTransaction::~TTransaction()
{
    // There is nothing to undo after an explicit Commit or Rollback, or once the connection has
    // closed.
    if (!active_ || !connection_.IsOpen())
        return;
    try {
        connection_.Rollback();
    } catch (const Exception& e) {
        TLog::Global().Error("TTransaction rollback: " + e.message());
    }
}

void TTransaction::Commit()
{
    // The flag is cleared before the call, so a Commit that throws is not rolled back again by the
    // destructor.
    active_ = false;
    connection_.Commit();
}

void TTransaction::Rollback()
{
    active_ = false;
    connection_.Rollback();
}

} // namespace tarnwick

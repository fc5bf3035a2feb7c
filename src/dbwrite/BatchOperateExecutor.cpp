/*
 * Buffers converted records as rows of optional texts and sends them through one prepared named
 * insert. Prepare must run before Write, and Finish sends whatever is left and unprepares the
 * statement. A flush runs every row even after failures, then raises one exception that joins all
 * row messages.
 */
#include "dbwrite/BatchOperateExecutor.h"

#include "connection/Query.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"

namespace tarnwick {
TBatchOperateExecutor::TBatchOperateExecutor() = default;
TBatchOperateExecutor::~TBatchOperateExecutor() = default;

void TBatchOperateExecutor::Prepare()
{
    // Up to kArraySize rows, that is 1000, are buffered before they are sent.
    BatchSize_ = kArraySize;
    // Plain parameters: dates arrive already in the one notation the server reads.
    Query = std::make_unique<TQuery>(Conn(), SqlCreator->GetNamedInsertSql());
    try {
        Query->Prepare();
    } catch (const Exception& e) {
        RaiseWithSql(Query->SQL(), e);
    }
    Rows.clear();
    Rows.reserve(kArraySize);
    Current.Reset(FieldCount());
}

void TBatchOperateExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    // The current record's values are copied in, then the record is reset for the next one, so
    // each buffered row holds its own values.
    Rows.push_back(Current.Values());
    Current.StartRecord();
    if (static_cast<int>(Rows.size()) >= BatchSize_)
        Flush();
}

void TBatchOperateExecutor::Finish()
{
    if (!Rows.empty())
        Flush();
    if (Query)
        Query->Unprepare();
}

void TBatchOperateExecutor::Flush()
{
    // The error data and failure count describe only the latest flush.
    ErrorData_.clear();
    FailedRows_ = 0;
    std::string messages;
    for (const Row& row : Rows) {
        try {
            for (std::size_t i = 0; i < row.size(); ++i) {
                // An empty optional is bound as SQL NULL, and a present one as its text.
                if (row[i])
                    Query->SetParam(i, *row[i]);
                else
                    Query->SetParamNull(i);
            }
            Query->Execute();
        } catch (const Exception& e) {
            // Each failed row's values are added after a "\r\n", so the error data starts with a
            // line break.
            ErrorData_ += "\r\n" + ValueList(row);
            ++FailedRows_;
            messages += e.message() + "\r\n";
        }
    }
    // The buffer is emptied before the throw, so that rows already sent are not sent again by a
    // later flush.
    Rows.clear();
    if (!messages.empty())
        throw Exception(messages);
}

} // namespace tarnwick

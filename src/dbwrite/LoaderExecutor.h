#pragma once
// Bulk loading through COPY in groups of 2000 rows. A COPY is all or nothing:
// when a group fails, none of its rows is in the table and all of them are
// reported.
#include "dbwrite/DBWriteExecutor.h"

#include <memory>
#include <optional>

namespace tarnwick {

class TCopyLoader;

class TLoaderExecutor : public TPlainValueExecutor {
public:
    static constexpr int kLoadSize = 2000;

    TLoaderExecutor();
    ~TLoaderExecutor() override;

    void Prepare() override;
    void Finish() override;
    void Write(int recordIndex) override;

protected:
    const char* Name() const override { return "TLoaderExecutor"; }

private:
    void Load();

    std::unique_ptr<TCopyLoader> Loader;
    // The value lists of the rows sent in the running COPY, for the report of a failure.
    std::vector<std::string> SentRows;
};

} // namespace tarnwick

#pragma once
// What a convert session needs of the session object factory: the option
// objects of its kind, a new session of a kind, and the extension table. The
// factory itself lives with the other factories and implements this.
#include <memory>
#include <string>

namespace tarnwick {

class TConvertItemBase;
class TConvertSession;
class TConvertTypeOptions;
class TDestSetOptionsBase;
class TItemMapOptions;
class TSourceSetOptionsBase;

class TSessionModelFactory {
public:
    virtual ~TSessionModelFactory() = default;

    // Each throws Exception when the options fit no session kind.
    virtual std::unique_ptr<TSourceSetOptionsBase> NewSourceSetOptions(const TConvertTypeOptions& options) = 0;
    virtual std::unique_ptr<TDestSetOptionsBase> NewDestSetOptions(const TConvertTypeOptions& options) = 0;
    virtual std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options) = 0;
    // The item a session fills before each conversion.
    virtual std::unique_ptr<TConvertItemBase> NewConvertItem() = 0;
    // A session of the kind of the options, with its file setting applied.
    virtual std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> options) = 0;
    // The convert type registered for an extension with its dot (any case); empty when unknown.
    virtual std::string GetConvertTypeByExt(const std::string& extension) const = 0;
};

} // namespace tarnwick

/*
 * Builds a conversion session's option objects through the factory and owns them in one ordered
 * list. Saving, loading and comparing all walk that list. Before each conversion, ConfigOne
 * selects an item through the item map, which moves the source side to it. ConfigOne then hands
 * the current source and destination options, the row window and the misc options to the convert
 * item. The item map holds raw pointers to sides stored in the same list.
 */
#include "session/ConvertSession.h"

#include "log/Log.h"
#include "session/SessionModelFactory.h"

#include <filesystem>

namespace tarnwick {
namespace {

// Takes ownership into the model list and returns the typed pointer.
template <class T>
T* adopt(std::vector<std::unique_ptr<TDataConvertModel>>& models, std::unique_ptr<T> model)
{
    T* raw = model.get();
    models.push_back(std::move(model));
    return raw;
}

} // namespace

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> convertTypeOptions,
                                 TSessionModelFactory& factory)
    : Factory(factory)
{
    // The reference is taken before the move below, because the factory needs the kind to build
    // each side after ownership has passed into Models_.
    const TConvertTypeOptions& options = *convertTypeOptions;
    ConvertTypeOptions_ = adopt(Models_, std::move(convertTypeOptions));
    SourceSetOptions_ = adopt(Models_, Factory.NewSourceSetOptions(options));
    DestSetOptions_ = adopt(Models_, Factory.NewDestSetOptions(options));
    ItemMapOptions_ = adopt(Models_, Factory.NewItemMapOptions(options));
    ItemMapOptions_->SetSourceSet(SourceSetOptions_);
    ItemMapOptions_->SetDestSet(DestSetOptions_);
    // Models_ keeps the order of these adopt calls, and Equals relies on that order when it
    // compares objects index by index.
    RowsSelectOptions_ = adopt(Models_, std::make_unique<TConvertRowsSelectOptions>());
    MiscOptions_ = adopt(Models_, std::make_unique<TConvertMiscOptions>());
    // The item stays out of Models_, so it is never saved, loaded or compared.
    ConvertItem_ = Factory.NewConvertItem();
}

TConvertSession::~TConvertSession() = default;

const std::string& TConvertSession::EffectiveSection()
{
    // Writing the default back keeps later saves in the same section the load read from.
    if (SectionName.empty())
        SectionName = "Convert";
    return SectionName;
}

void TConvertSession::SaveToFile(const std::string& fileName)
{
    TTaskSession::SaveToFile(fileName);
    SaveModels(fileName);
}

void TConvertSession::SaveModels(const std::string& fileName) const
{
    const std::string section = SectionName.empty() ? "Convert" : SectionName;
    for (const auto& model : Models_)
        model->SaveToFile(fileName, section);
}

void TConvertSession::LoadFromFile(const std::string& fileName)
{
    TTaskSession::LoadFromFile(fileName);
    const std::string section = EffectiveSection();
    for (const auto& model : Models_) {
        model->LoadFromFile(fileName, section);
        // Each object rebuilds its derived state straight after its own keys are read, before the
        // next object loads.
        model->AfterLoad();
    }
    TConvertTypeOptions& type = *ConvertTypeOptions_;
    // Without both types, the kind comes from the file's extension, which std::filesystem returns
    // with its dot, for example ".json".
    if (type.ConvertType.empty()) {
        // A file that names both types but no "ConvertType" gets the one those
        // types make, so the kind and its name never disagree.
        if (!type.SourceType.empty() && !type.DestType.empty())
            type.ConvertType = type.SourceType + "To" + type.DestType;
        else
            type.ConvertType = Factory.GetConvertTypeByExt(std::filesystem::path(fileName).extension().string());
    }
}

bool TConvertSession::Equals(const TTaskSession& other) const
{
    const auto* o = dynamic_cast<const TConvertSession*>(&other);
    if (!o || o->Models_.size() != Models_.size())
        return false;
    for (std::size_t i = 0; i < Models_.size(); ++i) {
        if (!Models_[i]->Equals(*o->Models_[i]))
            return false;
    }
    return true;
}

bool TConvertSession::IsBlank() const
{
    if (!FileName.empty())
        return false;
    // A session with a file name is never blank. An unnamed session is blank when its first
    // destination has no description or it has no items.
    return DestSetOptions_->GetDestDesc(0).empty() || ItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::NewSameKind() const
{
    // Clone refills an empty source or destination type from ConvertType, so the factory gets both
    // types even when this session loaded them empty.
    auto session = Factory.NewSession(ConvertTypeOptions_->Clone());
    session->RegistryFile = RegistryFile;
    return session;
}

std::string TConvertSession::GetDescription() const
{
    return "From : " + SourceSetOptions_->GetSourceSetDesc() + "\r\n" + "To : " + DestSetOptions_->GetDestDesc(0);
}

int TConvertSession::ItemCount() const { return ItemMapOptions_->ItemCount(); }

void TConvertSession::ConfigOne(int index)
{
    // Selecting first makes the current source and destination options below refer to item
    // `index`.
    ItemMapOptions_->SelectItem(index);
    for (const auto& model : Models_)
        TLog::Global().Debug(model->GetDescription());

    TItemConfig config;
    config.IsMultiItem = ItemCount() > 1;
    config.SourceOptions = SourceSetOptions_->CurrentSourceOptions();
    config.DestOptions = DestSetOptions_->CurrentDestOptions();
    config.RowsSelectOptions = RowsSelectOptions_;
    config.MiscOptions = MiscOptions_;
    ConvertItem_->Configure(config);

    // The check runs after Configure, so when it throws, the item already holds the new
    // configuration. The check is skipped when there are no current source options.
    if (config.SourceOptions)
        CheckLogFileIsNotSourceFile(MiscOptions_->LogFile, config.SourceOptions->GetSourceFile());
}

void TConvertSession::AfterConvertOne(int /*index*/) { ItemMapOptions_->AfterConvertOne(); }

bool TConvertSession::NeedWriteData() const { return DestSetOptions_->CurrentDestOptions()->NeedWriteData(); }

std::string TConvertSession::GetSourceItemName() const
{
    const TSourceOptionsBase* source = SourceSetOptions_->CurrentSourceOptions();
    return source ? source->GetSourceItemName() : std::string();
}

std::string TConvertSession::GetDestItemName() const { return DestSetOptions_->CurrentDestOptions()->GetDestName(); }

} // namespace tarnwick

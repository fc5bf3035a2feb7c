#pragma once
// The factories of the running application, published process-wide while the
// application object lives, for code that has no other way to reach them
// (pages, dialogs, the session save agent). None are owned here; each is absent
// when the application has none (a JSON source has no database factories).
namespace tarnwick {

class TConvertSessionObjectFactory;
class TDBConvertObjectFactory;
class TDBObjectFactory;

struct TPublishedFactories {
    TConvertSessionObjectFactory* SessionObjectFactory = nullptr;
    TDBObjectFactory* SourceDBObjectFactory = nullptr;
    TDBObjectFactory* DestDBObjectFactory = nullptr;
    TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
    TDBConvertObjectFactory* DestConvertObjectFactory = nullptr;
    // Whether the database reader writes date-time fields in the standard text form.
    bool UseStandardDateTimeText = false;
};

// Written by the application object on the main thread at start and end only.
TPublishedFactories& PublishedFactories();

} // namespace tarnwick

/*
 * Holds the single process-wide factory record, built on first use.
 */
#include "convert/PublishedFactories.h"

namespace tarnwick {

TPublishedFactories& PublishedFactories()
{
    static TPublishedFactories factories;
    return factories;
}

} // namespace tarnwick

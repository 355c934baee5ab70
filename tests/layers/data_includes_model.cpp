// Compiled by the test LayerOrderHoldsForRelativeIncludes as a source of the engine, in the engine's
// folder: the model's header, named relative to that folder, must not be found.
#include "../model/survey/survey.h"

// The settings of a run and of the HTTP client as the stored preferences
// give them, for front ends that have no controls to read them from.
#pragma once

#include "engine/HttpClient.h"
#include "engine/RunSettings.h"
#include "settings/StoredPreferences.h"

HttpSettings ConnectionSettingsFor(const StoredPreferences& preferences);
RunSettings RunSettingsFor(const StoredPreferences& preferences);

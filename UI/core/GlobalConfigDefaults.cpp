/*
 * Fills the default values of the global configuration, with addresses from client.json when it is
 * usable and from ServiceAddresses otherwise. A default counts only where the configuration has no
 * user value, so saved settings keep priority; that is why values meant for one run are removed
 * explicitly. ApplyGlobalConfigDefaults runs the steps, choosing one of the two address sources as
 * a whole, and then sets the addresses that do not depend on that choice.
 */
#include "GlobalConfigDefaults.h"
#include "DataFiles.h"
#include "ServiceAddresses.h"

#include <obs-data.h>
#include <util/base.h>
#include <util/platform.h>
#include <util/util.hpp>

#include <jansson.h>

#include <string>

namespace {

const char *const clientJson = "client.json";
const char *const defaultPackage = "KorvoLiveSetup64.exe";

void SetGeneralDefaults(config_t *config)
{
	config_set_default_string(config, "General", "Language", "en-US");
	config_set_default_uint(config, "General", "MaxLogs", 10);
	config_set_default_string(config, "General", "ProcessPriority", "Normal");
	config_set_default_string(config, "General", "Theme", "Dark");
	config_set_default_bool(config, "General", "EnableAutoUpdates", true);
}

// A user value hides the default of the same name, so an Update, Download or Package address left
// by an earlier run would win over the defaults set later in this one.
void RemoveRunOnlyValues(config_t *config)
{
	config_remove_value(config, "General", "LatestVersion");
	config_remove_value(config, "General", "Description");
	config_remove_value(config, "URL", "Download");
	config_remove_value(config, "URL", "Update");
	config_remove_value(config, "URL", "Package");
}

void SetWindowDefaults(config_t *config)
{
	config_set_default_string(config, "Video", "Renderer", "Direct3D 11");
	config_set_default_bool(config, "BasicWindow", "SnappingEnabled", true);
	config_set_default_bool(config, "BasicWindow", "ScreenSnapping", true);
	config_set_default_bool(config, "BasicWindow", "SourceSnapping", true);
	config_set_default_bool(config, "BasicWindow", "CenterSnapping", false);
	config_set_default_double(config, "BasicWindow", "SnapDistance", 10.0);
}

// Both address sources end up here, so client.json has no say in these three values.
void SetClientCredentials(config_t *config)
{
	config_set_default_string(config, "URL", "ClientAppId", ServiceAddresses::ClientAppId);
	config_set_default_string(config, "URL", "ClientKey", ServiceAddresses::ClientKey);
	config_set_default_string(config, "URL", "ClientHost",
				  ServiceAddresses::ManagerEndpoint().c_str());
}

// There is no fallback for a single key: one that client.json lacks reads as an empty string or
// false, and that becomes the default instead of the built-in address.
void SetDefaultsFromClientJson(config_t *config, obs_data_t *client)
{
	config_set_default_string(config, "URL", "Update", obs_data_get_string(client, "update"));
	config_set_default_string(config, "URL", "Download",
				  obs_data_get_string(client, "download"));
	config_set_default_string(config, "URL", "Package", obs_data_get_string(client, "package"));
	// One key serves all three modes here, while the built-in addresses have a help document for
	// each mode.
	const char *help = obs_data_get_string(client, "forget");
	config_set_default_string(config, "URL", "AssistantHelper", help);
	config_set_default_string(config, "URL", "ZovodaridudHelper", help);
	config_set_default_string(config, "URL", "RudoreruzaHelper", help);
	SetClientCredentials(config);
	config_set_default_bool(config, "General", "DrawScene",
				obs_data_get_bool(client, "drawScene"));
	// Only an exact "Y" turns this on; "y", "yes" or a missing key give false.
	config_set_default_bool(config, "Customized", "HideNickName",
				std::string(obs_data_get_string(client, "hide_nickname")) == "Y");
}

void SetBuiltInAddressDefaults(config_t *config)
{
	config_set_default_string(config, "URL", "Update",
				  ServiceAddresses::VersionQueryUrl().c_str());
	config_set_default_string(config, "URL", "AssistantHelper",
				  ServiceAddresses::HelpDocumentUrl(0).c_str());
	config_set_default_string(config, "URL", "ZovodaridudHelper",
				  ServiceAddresses::HelpDocumentUrl(1).c_str());
	config_set_default_string(config, "URL", "RudoreruzaHelper",
				  ServiceAddresses::HelpDocumentUrl(2).c_str());
	config_set_default_string(config, "URL", "Package", defaultPackage);
	// The package name is appended without a separator, so the folder address has to end with its
	// own slash. Using the same constant for both keeps the Package and Download defaults in
	// agreement.
	config_set_default_string(config, "URL", "Download",
				  (ServiceAddresses::DownloadFolderUrl() + defaultPackage).c_str());
	SetClientCredentials(config);
	config_set_default_bool(config, "General", "DrawScene", false);
}

// client.json is optional; one that cannot be read as a JSON object counts as absent.
obs_data_t *ReadClientJson()
{
	// An absent file is a normal case and returns without a warning, unlike one that is there but
	// unusable.
	if (!os_file_exists(clientJson))
		return nullptr;
	if (!IsReadableRegularFile(clientJson)) {
		blog(LOG_WARNING, "client.json cannot be read; using the built-in addresses");
		return nullptr;
	}
	BPtr<char> text = os_quick_read_utf8_file(clientJson);
	// Checked quietly first, so a broken file gives our one line and not libobs's too.
	json_error_t error;
	json_t *parsed = text ? json_loads(text, 0, &error) : nullptr;
	// Valid JSON is not enough: "[1, 2]" parses but is an array, so it is refused. A failed read
	// or parse leaves a null pointer, which both this test and json_decref accept.
	const bool isObject = json_is_object(parsed);
	json_decref(parsed);
	// The text is parsed a second time, now by libobs. The caller owns the object returned and
	// must release it.
	obs_data_t *client = isObject ? obs_data_create_from_json(text) : nullptr;
	if (!client)
		blog(LOG_WARNING, "client.json cannot be read; using the built-in addresses");
	return client;
}

} // namespace

bool ApplyGlobalConfigDefaults(config_t *config)
{
	SetGeneralDefaults(config);
	RemoveRunOnlyValues(config);
	SetWindowDefaults(config);

	if (obs_data_t *client = ReadClientJson()) {
		SetDefaultsFromClientJson(config, client);
		// The configuration holds its own copies of the strings by now, so the object can go.
		obs_data_release(client);
	} else {
		SetBuiltInAddressDefaults(config);
	}

	// These defaults are set whichever source was used above.
	config_set_default_string(config, "URL", "Chat",
				  (ServiceAddresses::LiveWebOrigin() + "/teacher/pptClient").c_str());
	config_set_default_string(config, "URL", "Signal", ServiceAddresses::ChatOrigin().c_str());
	config_set_default_string(config, "URL", "Watch",
				  (ServiceAddresses::WatchOrigin() + "/watch").c_str());
	// This is a user value and not a default, so it replaces whatever was saved: each call puts
	// the camera source back to "camera".
	config_set_string(config, "RudorEruza", "CameraFrom", "camera");
	return true;
}

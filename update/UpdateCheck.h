// The update check without a window: the app key and request body of a
// product, one request to the update service and its reply, and the whole
// check over the products handed over, reporting each step to a sink (the
// settings window's list, or the command line's printout).
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/HttpClient.h"
#include "update/UpdateProducts.h"

namespace nx::update {

// Row status codes (the text keys are the list row's).
enum UpdateRowStatus : int {
    kRowLess = 0,
    kRowNeedUpdate = 1,
    kRowNeedUpdate2 = 2,
    kRowDownloadWait = 3,
    kRowDownloading = 4,
    kRowDownloaded = 5,
    kRowUpdating = 6,
    kRowUpToDate = 7,
    kRowUpdateFailed = 8,
    // The service could not be asked: nothing is known of this row.
    kRowUnknown = 9,
};

// Overall status codes, shown above the list.
enum OverallUpdateStatus : int {
    kOverallChecking = 0,
    kOverallHaveUpdate = 1,
    kOverallNoService = 2,
    kOverallUpdating = 3,
    kOverallUpToDate = 4,
};

// The result of one request and the content of one list row.
struct UpdateInfoRecord {
    int status = kRowUpToDate;
    int deviceId = 0;
    std::string name;
    std::string installedText;
    std::string versionName;
    std::string newVersionText;
    std::string path;
    bool operator==(const UpdateInfoRecord&) const = default;
};

// The reply buffer's size; the last byte always stays zero, so that the
// reply reads as a terminated text however long it was (longer replies are
// cut).
inline constexpr size_t kUpdateReplyBufferSize = 102400;

// "1.0.5" -> 105: every "." removed, the rest read as a decimal number
// (leading digits; none gives 0).
int VersionFromText(std::string_view text);
// The application's installed version: the version of this build.
int ReadInstalledAppVersion();

// "NULL" for a row whose current version is 0, else the vendor word, "_"
// kind number, "_" model code, "_" type code, "_" second number.
std::string BuildAppKey(const UpdateProductRow& row);
// "app_key=<key>&version=<current version>", hexadecimal (lower case) for
// device rows, decimal for the application.
std::string UpdateRequestBody(const UpdateProductRow& row, const std::string& appKey);
// "V%04x" of the current version for device rows, "V%d" for the application.
std::string InstalledVersionText(const UpdateProductRow& row);
// The installed text a row shows before (or without) an answer: device rows
// as above, the application its version text.
std::string InitialVersionText(const UpdateProductRow& row);

// The record of one reply. result: the client's result; reply: the reply
// buffer read as a terminated text. A result of 0 makes the buffer's text
// the name ("NO_LINK_SERVER" when the service was unreachable); a reply
// that parses as JSON fills the record from its members (members of other
// types read as empty or 0). The record of an unparsable reply keeps only
// that name.
UpdateInfoRecord ParseUpdateReply(const UpdateProductRow& row, int result, const char* reply);

// Asks the service at baseUrl (ending in "/api/") about one product. An
// empty baseUrl counts as an unreachable service without any request.
UpdateInfoRecord RequestUpdateInfo(const std::string& baseUrl, const UpdateProductRow& row,
                                   const std::string& appKey, HttpCancel* cancel = nullptr);

// The rows of kUpdateProducts to hand to a check: the device rows get the
// firmware version of their device (versionOfKind(kind), 0 when the device
// is not there), the application its own; rows whose version is 0 are left
// out.
std::vector<UpdateProductRow> ProductRowsToCheck(const std::function<int(uint16_t kind)>& versionOfKind,
                                                 int appVersion);

// Where a check reports, step by step. Called on the checking thread.
class UpdateCheckSink {
public:
    virtual ~UpdateCheckSink() = default;
    virtual void SetOverallStatus(int code) = 0;
    virtual void AddUpdateRow(const UpdateInfoRecord& record) = 0;
    virtual void FillUpdateRow(const UpdateInfoRecord& record, size_t k) = 0;
    // Once every row is filled: the rows that may be ticked (status neither
    // 7 nor 0) are enabled and selected, the others disabled.
    virtual void EnableRows(const std::vector<bool>& enabled) = 0;
};

struct UpdateCheckResult {
    std::vector<UpdateInfoRecord> rows;
    int overall = kOverallChecking;
    int failures = 0;   // products whose service was unreachable
    bool cancelled = false;
};

// The whole check: overall status 0, one row per product, one request per
// product in order, the rows filled, then the overall status: 1 when some
// row has an update, 2 when the service was unreachable for every product,
// else 4. A cancelled check stops after the request under way and reports
// nothing more.
UpdateCheckResult RunUpdateCheck(const std::string& baseUrl, const std::vector<UpdateProductRow>& rows,
                                 UpdateCheckSink& sink, HttpCancel* cancel = nullptr);

}  // namespace nx::update

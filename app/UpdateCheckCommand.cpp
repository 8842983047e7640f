/*
 * Runs the update check from the command line and prints its result rows. It lists the supported
 * interfaces, and ProductRowsToCheck asks FirmwareVersionOfKind for each device kind's version.
 * RunUpdateCheck then reports through a sink that only stamps the check date; the sink drops the
 * status and row-enabling calls because no window shows them.
 */
#include "app/UpdateCheckCommand.h"

#include "kinds/DeviceKinds.h"
#include "profiles/DataFolders.h"
#include "update/UpdateCheck.h"
#include "update/UpdateService.h"

namespace nx {

namespace {

// Each filled row stamps the date of the last check, as the window does.
class DateStampingSink : public update::UpdateCheckSink {
public:
    void SetOverallStatus(int) override {}
    void AddUpdateRow(const update::UpdateInfoRecord&) override {}
    void FillUpdateRow(const update::UpdateInfoRecord&, size_t) override {
        update::WriteLastCheckDate(ProductFolder(), update::TodayCheckDate());
    }
    void EnableRows(const std::vector<bool>&) override {}
};

}  // namespace

// The first listed interface whose kinds row has this kind and the command secondary wins. For
// example, if a kind is listed with a data interface and then a command interface at version 5,
// the result is 5.
int FirmwareVersionOfKind(const std::vector<ListedInterface>& listed, uint16_t kind) {
    for (const ListedInterface& entry : listed) {
        const DeviceInterfaceRow& row = Kinds().interfaces[entry.row];
        if (row.kind == kind && row.secondary == kSecondaryCommand) return entry.versionNumber;
    }
    return 0;
}

int CheckUpdatesFromCommandLine(std::FILE* out) {
    // A build without the check exits with 1 before any device is listed.
    if (!update::kUpdateCheckBuilt) {
        std::fprintf(stderr, "nx-rb31: this build has no update check\n");
        return 1;
    }
    const std::vector<ListedInterface> listed = ListSupportedInterfaces(nullptr);
    // The lambda borrows listed, which stays alive until this function returns.
    const auto rows = update::ProductRowsToCheck(
        [&](uint16_t kind) { return FirmwareVersionOfKind(listed, kind); }, update::ReadInstalledAppVersion());
    DateStampingSink sink;
    const update::UpdateCheckResult result = update::RunUpdateCheck(update::UpdateServiceBaseUrl(), rows, sink);
    for (const update::UpdateInfoRecord& r : result.rows)
        std::fprintf(out, "%s\t%s\t%s\t%d\n", r.name.c_str(), r.installedText.c_str(), r.newVersionText.c_str(),
                     r.status);
    std::fflush(out);
    // Only the no-service overall result gives exit code 1; rows with other statuses still exit 0.
    return result.overall == update::kOverallNoService ? 1 : 0;
}

}  // namespace nx

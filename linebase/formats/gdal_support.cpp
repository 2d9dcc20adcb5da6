/*
 * Gives the GDAL code its common ground: registering the drivers, collecting GDAL's errors,
 * closing the network for a time, and building coordinate systems and geometries. While a
 * NetworkClosed object lives, HTTP fetches, network file systems and the opens of the server
 * drivers are replaced by functions that refuse and note the address in g_refused. The originals
 * wait in globals until the destructor puts them back, so two such objects must not overlap.
 * IsNetworkName tells a caller beforehand whether a name is itself a network address.
 */
#include "linebase/formats/gdal_support.h"

#include <cpl_http.h>
#include <cpl_vsi.h>
#include <cpl_vsi_virtual.h>
#include <gdal_priv.h>

#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace linebase {

void RegisterGdal() {
  static std::once_flag registered;
  // call_once lets each entry point call this without care for order or threads.
  std::call_once(registered, [] { GDALAllRegister(); });
}

// GDAL keeps its error handlers as a stack per thread. The innermost object gets the messages and
// outer ones do not see them, so objects have to be destroyed in reverse order, on the thread that
// made them.
GdalMessages::GdalMessages() { CPLPushErrorHandlerEx(&GdalMessages::Keep, this); }

GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

void GdalMessages::Keep(CPLErr level, CPLErrorNum, const char* message) {
  // Warnings (a field written narrower than asked ...) are GDAL's own
  // business; linebase checks what it needs itself.
  if (level < CE_Failure) return;
  // The user data is the object that the constructor pushed together with this static function.
  auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
  self->errors_.emplace_back(message != nullptr ? message : "");
}

std::string GdalMessages::LastError() const {
  return errors_.empty() ? std::string("GDAL gave no reason") : errors_.back();
}

namespace {

bool StartsWithCaseless(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Lowers ASCII letters only, so the result does not depend on the locale.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// Connection prefixes of drivers that read local files.
constexpr std::string_view kLocalPrefixes[] = {"GPSBABEL:", "GMLAS:"};

// The drivers that talk to a server through a client library of their own,
// with the prefix of their connection strings; GDAL's HTTP requests go
// through CPLHTTPFetch, which NetworkClosed refuses apart.
struct ServerDriver {
  const char* name;
  std::string_view prefix;
};
constexpr std::array<ServerDriver, 4> kServerDrivers = {
    {{"PostgreSQL", "PG:"}, {"MySQL", "MYSQL:"}, {"MSSQLSpatial", "MSSQL:"}, {"ODBC", "ODBC:"}}};

// What NetworkClosed changed, to give back; one at a time.
std::string g_refused;
// Indexed like kServerDrivers; a null entry means that nothing is saved for that driver.
std::array<GDALDataset* (*)(GDALOpenInfo*), kServerDrivers.size()> g_server_opens{};
std::map<std::string, VSIFilesystemHandler*> g_network_file_systems;

void NoteRefused(const std::string& address) {
  // The first address stays, whatever is refused after it, until the next NetworkClosed clears it.
  if (g_refused.empty()) g_refused = address;
}

CPLHTTPResult* RefuseRequest(const char* url, CSLConstList, GDALProgressFunc, void*, CPLHTTPFetchWriteFunc,
                             void*, void*) {
  NoteRefused(url != nullptr ? url : "");
  // Allocated with CPL's own functions, because the caller frees the result and its strings
  // through CPL. The nonzero status and the error text mark the request as failed.
  auto* result = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
  result->nStatus = 1;
  result->pszErrBuf = CPLStrdup("the network is closed to this import");
  return result;
}

// The open of a server driver: a connection string is refused, any other
// name is the driver's as before.
template <std::size_t k>
GDALDataset* OpenWithoutServer(GDALOpenInfo* info) {
  // An open callback gets no user data, so the driver's index is a template argument: each
  // instance knows its own prefix and its own saved open. For the first driver "pg:dbname=a" is
  // refused, as case does not matter, while a plain file name goes on to the saved function.
  const std::string name = info->pszFilename != nullptr ? info->pszFilename : "";
  if (StartsWithCaseless(name, kServerDrivers[k].prefix)) {
    NoteRefused(name);
    CPLError(CE_Failure, CPLE_AppDefined, "%s: the network is closed to this import", name.c_str());
    return nullptr;
  }
  return g_server_opens[k](info);
}

// In place of a file system of GDAL's that reaches the network: every name
// is refused.
class RefusingFileSystem : public VSIFilesystemHandler {
 public:
  VSIVirtualHandle* Open(const char* name, const char*, bool, CSLConstList) override {
    Refuse(name);
    return nullptr;
  }
  int Stat(const char* name, VSIStatBufL*, int) override {
    Refuse(name);
    return -1;
  }
  char** ReadDirEx(const char* name, int) override {
    Refuse(name);
    return nullptr;
  }
  char** SiblingFiles(const char*) override { return nullptr; }
  // Answering false keeps IsNetworkName counting these names as network names while this handler
  // stands in.
  bool IsLocal(const char*) override { return false; }

 private:
  static void Refuse(const char* name) {
    NoteRefused(name != nullptr ? name : "");
    // Callers of file functions look to errno for the reason of a failure.
    errno = EACCES;
  }
};

RefusingFileSystem& Refusing() {
  static RefusingFileSystem* refusing = new RefusingFileSystem;  // GDAL may hold it to the end
  return *refusing;
}

// GDAL's streaming file systems (/vsicurl_streaming/ ...) say they are local.
bool Streaming(const std::string& name) { return name.find("_streaming/") != std::string::npos; }

bool NetworkPrefix(const std::string& prefix, VSIFilesystemHandler& handler) {
  // "/vsimem/" is local and stays in use; "/vsicurl/" is not and is replaced;
  // "/vsicurl_streaming/" is caught by its name.
  return !handler.IsLocal(prefix.c_str()) || Streaming(prefix);
}

// Puts GDAL's network file systems aside (close), or back.
void SwapNetworkFileSystems(bool close) {
  if (!close) {
    for (const auto& [prefix, handler] : g_network_file_systems)
      VSIFileManager::InstallHandler(prefix, handler);
    g_network_file_systems.clear();
    return;
  }
  const CPLStringList prefixes(VSIFileManager::GetPrefixes());
  for (int i = 0; i < prefixes.size(); ++i) {
    VSIFilesystemHandler* handler = VSIFileManager::GetHandler(prefixes[i]);
    // A prefix that already refuses is passed over; otherwise the refusing handler would be saved
    // as the original and put back as such.
    if (handler == nullptr || handler == &Refusing() || !NetworkPrefix(prefixes[i], *handler)) continue;
    g_network_file_systems[prefixes[i]] = handler;
    VSIFileManager::InstallHandler(prefixes[i], &Refusing());
  }
}

template <std::size_t... k>
void SwapServerOpens(bool close, std::index_sequence<k...>) {
  GDALDriverManager& drivers = *GetGDALDriverManager();
  (
      [&] {
        // The fold runs this lambda once for each index, as OpenWithoutServer needs k at compile
        // time. A driver that this GDAL was built without is skipped.
        GDALDriver* driver = drivers.GetDriverByName(kServerDrivers[k].name);
        if (driver == nullptr) return;
        if (close && driver->pfnOpen != nullptr) {
          g_server_opens[k] = driver->pfnOpen;
          driver->pfnOpen = OpenWithoutServer<k>;
        } else if (!close && g_server_opens[k] != nullptr) {
          driver->pfnOpen = g_server_opens[k];
          // Clearing the entry makes a second reopening do nothing.
          g_server_opens[k] = nullptr;
        }
      }(),
      ...);
}

}  // namespace

bool IsNetworkName(const std::string& name) {
  if (name.find("://") != std::string::npos) return true;
  // rfind from position 0 tests only the start of the name. For a virtual file system its handler
  // decides, and the driver prefixes below are not consulted.
  if (name.rfind("/vsi", 0) == 0) return !VSIIsLocal(name.c_str()) || Streaming(name);
  RegisterGdal();
  GDALDriverManager& drivers = *GetGDALDriverManager();
  for (int i = 0; i < drivers.GetDriverCount(); ++i) {
    const char* prefix = drivers.GetDriver(i)->GetMetadataItem(GDAL_DMD_CONNECTION_PREFIX);
    if (prefix == nullptr || !StartsWithCaseless(name, prefix)) continue;
    bool local = false;
    // A prefix of a local driver does not settle the matter: the loop goes on, as another driver's
    // prefix may match too.
    for (const std::string_view local_prefix : kLocalPrefixes) local = local || local_prefix == prefix;
    if (!local) return true;
  }
  return false;
}

NetworkClosed::NetworkClosed() {
  // The drivers have to be registered first, since SwapServerOpens finds them by name.
  RegisterGdal();
  // Cleared here and not in the destructor, so the refused address can still be read after the
  // network is open again.
  g_refused.clear();
  CPLHTTPPushFetchCallback(RefuseRequest, nullptr);
  SwapNetworkFileSystems(true);
  SwapServerOpens(true, std::make_index_sequence<kServerDrivers.size()>());
}

NetworkClosed::~NetworkClosed() {
  // Undone in the reverse order of the constructor.
  SwapServerOpens(false, std::make_index_sequence<kServerDrivers.size()>());
  SwapNetworkFileSystems(false);
  CPLHTTPPopFetchCallback();
}

const std::string& NetworkClosed::Refused() { return g_refused; }

OGRSpatialReference MapBaseCrs() {
  OGRSpatialReference crs;
  crs.SetWellKnownGeogCS("WGS84");
  // GDAL otherwise takes WGS 84 as latitude, longitude; this makes x the longitude and y the
  // latitude.
  crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return crs;
}

std::unique_ptr<OGRGeometry> LineGeometry(const LineParts& parts, const double* x, const double* y,
                                          std::int32_t count) {
  if (!parts.rings) {
    auto line = std::make_unique<OGRLineString>();
    line->setPoints(count, x, y);
    return line;
  }
  auto rings = std::make_unique<OGRMultiLineString>();
  std::int32_t start = 0;
  // Each end is exclusive and is the start of the next ring: ends 4, 9 give a ring of positions 0
  // to 3 and one of positions 4 to 8.
  for (const std::int32_t end : parts.ends) {
    auto ring = std::make_unique<OGRLineString>();
    ring->setPoints(end - start, x + start, y + start);
    // addGeometryDirectly takes ownership of the ring, so the unique_ptr has to let go of it.
    rings->addGeometryDirectly(ring.release());
    start = end;
  }
  return rings;
}

}  // namespace linebase

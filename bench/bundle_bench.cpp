// Bundle pipeline hot paths: opening a bundle and loading all its documents (next to reading
// the same bytes from the file), and a 10 MiB bundle download from a loopback HTTP server
// through the engine (next to a plain libcurl download of the same file).

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/content/web_request.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"

namespace {

namespace fs = std::filesystem;

// The type each bundle document is loaded into. The field names declared here have to match the
// keys that Documents writes.
struct Entry {
  int id = 0;
  std::string name;
  std::vector<int> levels;
  float weight = 0;
  static void DeclareFields(engine::Fields<Entry>& f) {
    f.Field("id", &Entry::id).Field("name", &Entry::name).Field("levels", &Entry::levels).Field("weight", &Entry::weight);
  }
};

// Makes the JSON documents keyed by path. The "items/" folder in the path goes with the bundle
// name "items" opened below. Each document has 200 levels, multiples of its number: Item3 holds 0,
// 3, 6 up to 597.
std::map<std::string, std::string> Documents(int count) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    std::string levels;
    for (int l = 0; l < 200; ++l) {
      if (l) levels += ',';
      levels += std::to_string(l * i);
    }
    std::string doc = R"({"id": )";
    doc.append(number).append(R"(, "name": "item )").append(number).append(R"(", "levels": [)");
    doc.append(levels).append(R"(], "weight": 1.5})");
    files[std::string("items/Item").append(number).append(".json")] = std::move(doc);
  }
  return files;
}

// Packing happens once, before the timed loop. Each iteration opens the bundle, parses each
// document into an Entry and unloads it again, so that the next iteration starts from the file.
void BM_OpenBundleAndLoadAllDocuments(benchmark::State& state) {
  engine::testing::Driver d;
  const auto out = bundletest::PackTree(d.dataPath() / "b", Documents(200));
  for (auto _ : state) {
    auto bundle = engine::AssetBundle::LoadFromFile(out / "items");
    for (const std::string& name : bundle->GetAllAssetNames()) benchmark::DoNotOptimize(bundle->LoadAsset<Entry>(name));
    bundle->Unload(true);
  }
  // Counts the size of the bundle file, not of the parsed objects, so the rate can be set against
  // that of the plain read below.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(out / "items")));
}
BENCHMARK(BM_OpenBundleAndLoadAllDocuments)->Unit(benchmark::kMillisecond);

void BM_ReadTheSameBytesFromTheFile(benchmark::State& state) {
  engine::testing::Driver d;
  const auto out = bundletest::PackTree(d.dataPath() / "b", Documents(200));
  // Declared outside the loop so that its storage can be reused from one read to the next. It also
  // still holds the last read afterwards, which gives the byte count.
  std::string bytes;
  for (auto _ : state) {
    engine::ReadFile(out / "items", bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadTheSameBytesFromTheFile)->Unit(benchmark::kMillisecond);

// Fills 10,485,760 bytes with a fixed multiplicative pattern: indexes 0, 1 and 2 give 0, 187 and
// 119. It has no random input, so both download benchmarks pack the same content.
std::string TenMiB() {
  std::string blob(10 << 20, '\0');
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>((i * 2654435761u) >> 13);
  return blob;
}

void BM_EngineBundleDownload10MiB(benchmark::State& state) {
  engine::testing::Driver d;
  const auto out = bundletest::PackTree(d.dataPath() / "site", {{"big/Blob.bin", TenMiB()}});
  // The server's root is the "out" folder below the site, so the URL path starts with the platform
  // folder, Android.
  bundletest::HttpServer server(d.dataPath() / "site" / "out");
  const std::string url = server.base() + "Android/big";
  for (auto _ : state) {
    auto request = engine::WebRequest::GetAssetBundle(url);  // no version: fetched every time
    request->Send();
    // The wait steps the engine's world until the request is done, so the time measured includes
    // the frames the engine needs to carry the download forward.
    bundletest::StepUntil(d, [&] { return request->isDone(); });
    if (!request->assetBundle()) state.SkipWithError("download failed");
    else request->assetBundle()->Unload(true);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(out / "big")));
}
// Wall-clock time, because much of a download is spent waiting, which this thread's CPU time would
// leave out.
BENCHMARK(BM_EngineBundleDownload10MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Write callback for libcurl, with the target string as its user pointer. It has to return the
// full number of bytes handed in; any other count makes libcurl abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_PlainCurlDownload10MiB(benchmark::State& state) {
  engine::testing::Driver d;
  const auto out = bundletest::PackTree(d.dataPath() / "site", {{"big/Blob.bin", TenMiB()}});
  bundletest::HttpServer server(d.dataPath() / "site" / "out");
  const std::string url = server.base() + "Android/big";
  // One handle serves all iterations, which lets libcurl keep its connection open between
  // downloads.
  CURL* easy = curl_easy_init();
  std::string body;
  for (auto _ : state) {
    // Append only adds to the string, so without this each iteration would pile another 10 MiB
    // onto the last. Clearing normally keeps the capacity for reuse.
    body.clear();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("download failed");
  }
  curl_easy_cleanup(easy);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(out / "big")));
}
BENCHMARK(BM_PlainCurlDownload10MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

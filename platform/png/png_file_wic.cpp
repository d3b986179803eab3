// Frame files on Windows: the Windows Imaging Component makes the PNG, Win32
// calls write it under a temporary name, flush it to the disk and move it over
// the final name. MoveFileExW replaces an existing frame, which std::rename
// does not do on Windows.

#include <windows.h>
#include <wincodec.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "platform/png/png_file.h"

namespace platform {

namespace {

// Owns one COM interface pointer.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef()
    {
        if (p_ != nullptr)
            p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() { return &p_; }

private:
    T* p_ = nullptr;
};

// COM on this thread while a frame is encoded. A thread that already entered
// the other apartment model can use the encoder all the same.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope()
    {
        if (SUCCEEDED(result_))
            ::CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

// Two pixels a byte, the left one in the high half, as a 4-bit indexed
// bitmap is laid out.
std::vector<BYTE> packNibbles(const Frame& frame, UINT stride)
{
    std::vector<BYTE> packed(static_cast<std::size_t>(stride) * frame.height, 0);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const BYTE index = frame.at(x, y) & 0x0f;
            packed[static_cast<std::size_t>(y) * stride + x / 2] |= (x % 2 == 0) ? index << 4 : index;
        }
    return packed;
}

bool encodeInto(IStream* out, const Frame& frame)
{
    ComRef<IWICImagingFactory> factory;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory.out()))))
        return false;
    ComRef<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(out, WICBitmapEncoderNoCache)))
        return false;

    ComRef<IWICBitmapFrameEncode> image;
    ComRef<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(image.out(), options.out())) ||
        FAILED(image->Initialize(options.get())))
        return false;
    const UINT width = static_cast<UINT>(frame.width);
    const UINT height = static_cast<UINT>(frame.height);
    WICPixelFormatGUID format = GUID_WICPixelFormat4bppIndexed;
    // The encoder may answer with the format it would rather write; only the
    // exact 4-bit indexed one keeps the palette indices as they are.
    if (FAILED(image->SetSize(width, height)) || FAILED(image->SetPixelFormat(&format)) ||
        !IsEqualGUID(format, GUID_WICPixelFormat4bppIndexed))
        return false;

    WICColor colours[kPalette.size()];
    for (std::size_t i = 0; i < kPalette.size(); ++i)
        colours[i] = 0xff000000u | (WICColor{kPalette[i].r} << 16) | (WICColor{kPalette[i].g} << 8) |
                     WICColor{kPalette[i].b};
    ComRef<IWICPalette> palette;
    if (FAILED(factory->CreatePalette(palette.out())) ||
        FAILED(palette->InitializeCustom(colours, static_cast<UINT>(kPalette.size()))) ||
        FAILED(image->SetPalette(palette.get())))
        return false;

    const UINT stride = (width + 1) / 2;
    std::vector<BYTE> packed = packNibbles(frame, stride);
    return SUCCEEDED(image->WritePixels(height, stride, static_cast<UINT>(packed.size()), packed.data())) &&
           SUCCEEDED(image->Commit()) && SUCCEEDED(encoder->Commit());
}

// The system's text for an error code, without its closing line break.
std::string systemMessage(DWORD code)
{
    char text[512];
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                               text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        --n;
    return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

// A new file in dir under a name of this process's own; removed again unless
// kept.
struct TempFile {
    std::wstring path;
    HANDLE handle = INVALID_HANDLE_VALUE;

    explicit TempFile(const std::filesystem::path& dir)
    {
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
            path = (dir / (L".frame-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                           std::to_wstring(++counter) + L".tmp"))
                       .wstring();
            handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        if (handle == INVALID_HANDLE_VALUE)
            path.clear();  // nothing was made, so nothing is removed
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        close();
        if (!path.empty())
            ::DeleteFileW(path.c_str());
    }
    bool close()
    {
        if (handle == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = ::CloseHandle(handle) != 0;
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }
    void keep() { path.clear(); }
};

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(L".");
}

}  // namespace

std::string encodePng(const Frame& frame)
{
    const ComScope com;
    ComRef<IStream> memory;
    if (!com.usable() || FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, memory.out())) ||
        !encodeInto(memory.get(), frame))
        return {};
    STATSTG stat{};
    if (FAILED(memory->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > 0x7fffffff)
        return {};
    std::string png(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    const LARGE_INTEGER start{};
    ULONG read = 0;
    if (FAILED(memory->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(memory->Read(png.data(), static_cast<ULONG>(png.size()), &read)) || read != png.size())
        return {};
    return png;
}

bool writeFramePng(const std::string& path, const Frame& frame, std::string& reason)
{
    const std::string png = encodePng(frame);
    if (png.empty()) {
        reason = "the image could not be encoded";
        return false;
    }
    const std::filesystem::path target = utf8Path(path);
    TempFile temp(folderOf(target));
    if (temp.handle == INVALID_HANDLE_VALUE) {
        reason = systemMessage(::GetLastError());
        return false;
    }
    DWORD written = 0;
    if (!::WriteFile(temp.handle, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) ||
        !::FlushFileBuffers(temp.handle) || !temp.close()) {
        reason = systemMessage(::GetLastError());
        return false;
    }
    if (written != png.size()) {
        reason = "not all of it was written";
        return false;
    }
    if (!::MoveFileExW(temp.path.c_str(), target.wstring().c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = systemMessage(::GetLastError());
        return false;
    }
    temp.keep();
    return true;
}

bool canWriteFramesIn(const std::string& dir)
{
    // A frame's worth of bytes (a frame of the demo is a little over 3 KB), so
    // a full disk is found out too. Deleted on close, so even a run that is
    // ended before the probe is closed leaves nothing behind.
    const std::string bytes(4096, '\0');
    const std::wstring path =
        (utf8Path(dir) / (L".frame-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp"))
            .wstring();
    const HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool fits = ::WriteFile(probe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                      written == bytes.size();
    ::CloseHandle(probe);
    return fits;
}

// Each folder by its name from the root, '/' and '\\' both separating; the
// root itself (a drive, a share) is never made.
bool makeFolders(const std::string& dir, std::vector<std::size_t>& made)
{
    std::error_code ec;
    const auto separator = [&](std::size_t i) { return dir[i] == '/' || dir[i] == '\\'; };
    const std::size_t root = utf8Path(dir).root_path().u8string().size();
    for (std::size_t end = root; end <= dir.size(); ++end) {
        if ((end < dir.size() && !separator(end)) || end == 0 || separator(end - 1))
            continue;  // within a name, or after an empty one
        const std::filesystem::path folder = utf8Path(dir.substr(0, end));
        if (std::filesystem::create_directory(folder, ec))
            made.push_back(end);
        else if (ec && !std::filesystem::is_directory(folder, ec))
            return false;  // (a share's root may refuse even to be made again)
    }
    return std::filesystem::is_directory(utf8Path(dir), ec);
}

// The probe's name is longer than any frame's, so canWriteFramesIn already
// refuses a folder whose frames' names would be too long.
bool frameNamesFit(const std::string& /*dir*/)
{
    return true;
}

void removeStaleTemporaries(const std::string& /*dir*/) {}

}  // namespace platform

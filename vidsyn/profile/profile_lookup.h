// The profile reader's observer: told about each lookup, it changes nothing and answers
// nothing. A host that shows what the library reads (the simulated PC's trace) attaches one
// beside the platform; without one, lookups are told to no one.
#pragma once

#include <cstdint>

namespace vidsyn::profile {

// Where the profile reader took the answer to a lookup from.
enum class ProfileLookupSource : std::uint8_t {
    kCache,       // the section the reader holds from the lookup before: no file opened
    kFile,        // the file was opened and searched for the section
    kUnreadable,  // the file could not be opened or not read cleanly: the default is used
};

class ProfileLookupObserver {
  public:
    // Told after each lookup of the profile reader: the file's path, the section and the key
    // as the caller named them (no key: the whole section's list), where the answer came
    // from, and the length of the section's text the reader holds (0: the file has no such
    // section). A lookup from the cache opens no file; one with kFile opened and closed it
    // once.
    virtual void ProfileLookup(const char* path, const char* section, const char* key,
                               ProfileLookupSource source, std::uint16_t section_length) = 0;

  protected:
    ~ProfileLookupObserver() = default;  // never deleted through this interface
};

}  // namespace vidsyn::profile

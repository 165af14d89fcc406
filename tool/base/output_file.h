// Publishing a file a command writes for the user (an exported EDID, a picture, a report):
// whatever happens, the file the name stood for before is either whole as it was or whole with
// the new bytes, and nothing else is left beside it.
#pragma once

#include <string>
#include <string_view>

namespace vidsyn_tool {

// Writes content as the output file named path, and says what went wrong when it could not:
//  - "-" is standard output: the bytes are written to descriptor 1 (after what std::cout
//    holds), and a failed write is an error (a closed pipe: EPIPE, not SIGPIPE; a full disk);
//  - a regular file, or a name that does not exist yet, is written to a fresh file beside it
//    (".NAME.new" in the same folder), flushed to the disk, renamed over the name, and the
//    folder is flushed ("." for a bare name). The file keeps its permissions; a new one gets
//    0666 less the umask. A file without write permission is not replaced;
//  - a symbolic link is followed (to at most 40 links): its final target is replaced as above
//    and the link stays as it is;
//  - a device, a FIFO or a socket is written to directly and never replaced;
//  - a folder, or a name in a folder that is missing, is an error.
// true when the content is published. Otherwise false, with error a sentence that names the
// file and the cause ("cannot write out.edid: No space left on device; it was not changed");
// a failure before the rename leaves the old file as it was and removes the fresh one. The
// one failure after the rename is the folder's flush: the file then holds the new content,
// and error says that a crash of the system may still bring the old one back.
// A write past the process's file size limit fails (EFBIG) instead of ending the program.
bool PublishOutputFile(const std::string& path, std::string_view content, std::string& error);

// Makes a write past the process's file size limit fail (EFBIG), as a full disk does, instead
// of ending the program with SIGXFSZ halfway through a file. Called once at program start;
// PublishOutputFile makes sure of it too.
void FailWritesPastFileSizeLimit();

}  // namespace vidsyn_tool

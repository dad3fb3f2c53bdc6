#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "pictures/PictureReaders.h"

namespace kalivue {

namespace {

// libjpeg's default error_exit ends the process; ours jumps back to
// ReadHeader. Nothing with a destructor lives in the frames it jumps over.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(manager->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

struct SourceManager {
  jpeg_source_mgr pub;
  ByteSource* source;
};

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
  auto* manager = reinterpret_cast<SourceManager*>(info->src);
  auto bytes = manager->source->Available();
  if (bytes.empty()) {
    // As libjpeg's own sources do: end the stream with an EOI so a file cut
    // short gives a refusal, not a wait for more data.
    WARNMS(info, JWRN_JPEG_EOF);
    manager->pub.next_input_byte = kFakeEnd;
    manager->pub.bytes_in_buffer = sizeof kFakeEnd;
    return TRUE;
  }
  manager->pub.next_input_byte = bytes.data();
  manager->pub.bytes_in_buffer = bytes.size();
  manager->source->Consume(bytes.size());
  return TRUE;
}

// Markers we do not need (thumbnails, metadata) are passed over unread.
void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  auto* manager = reinterpret_cast<SourceManager*>(info->src);
  std::size_t n = static_cast<std::size_t>(count);
  if (n <= manager->pub.bytes_in_buffer) {
    manager->pub.next_input_byte += n;
    manager->pub.bytes_in_buffer -= n;
    return;
  }
  n -= manager->pub.bytes_in_buffer;
  manager->pub.bytes_in_buffer = 0;
  manager->source->Skip(n);  // a short skip shows up as the end at the next fill
}

struct HeaderResult {
  bool ok = false;
  int messageCode = 0;
  unsigned width = 0;
  unsigned height = 0;
};

// Plain C style on purpose: longjmp may land here.
void ReadHeader(ByteSource* source, HeaderResult* result) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  SourceManager input;
  std::memset(&info, 0, sizeof info);
  std::memset(&input, 0, sizeof input);
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = ErrorExit;
  errors.pub.emit_message = IgnoreMessage;
  errors.pub.output_message = IgnoreOutput;
  if (setjmp(errors.jump) != 0) {
    result->ok = false;
    result->messageCode = errors.pub.msg_code;
    jpeg_destroy_decompress(&info);
    return;
  }
  jpeg_create_decompress(&info);
  input.source = source;
  input.pub.init_source = InitSource;
  input.pub.fill_input_buffer = FillInputBuffer;
  input.pub.skip_input_data = SkipInputData;
  input.pub.resync_to_restart = jpeg_resync_to_restart;
  input.pub.term_source = TermSource;
  info.src = &input.pub;
  jpeg_read_header(&info, TRUE);
  result->ok = true;
  result->width = info.image_width;
  result->height = info.image_height;
  jpeg_destroy_decompress(&info);
}

}  // namespace

PictureSize ReadJpegSize(ByteSource& source) {
  if (source.Available().empty()) return {};
  HeaderResult result;
  ReadHeader(&source, &result);
  if (!result.ok) throw PictureError("Erreur JPEG #" + std::to_string(result.messageCode));
  return {static_cast<int>(result.width), static_cast<int>(result.height)};
}

}  // namespace kalivue

#include "pictures/JpegSetup.h"

#include <jerror.h>

#include "pictures/DecodedPicture.h"

namespace kalivue::jpeg {

namespace {

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

void NoteWarning(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF)) {
    reinterpret_cast<ErrorManager*>(info->err)->dataEnded = true;
  }
}

void IgnoreOutput(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<SourceManager*>(info->src);
  std::span<const unsigned char> bytes;
  if (!Cancelled(source->cancel)) bytes = source->input->Available();
  if (bytes.empty()) {
    // As libjpeg's own sources do: end the stream with an EOI so a file cut
    // short gives a refusal or a partial picture, not a wait for more data.
    source->ended = true;
    WARNMS(info, JWRN_JPEG_EOF);
    source->pub.next_input_byte = kFakeEnd;
    source->pub.bytes_in_buffer = sizeof kFakeEnd;
    return TRUE;
  }
  source->pub.next_input_byte = bytes.data();
  source->pub.bytes_in_buffer = bytes.size();
  // The bytes stay valid until the next Available: the next fill.
  source->input->Consume(bytes.size());
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<SourceManager*>(info->src);
  auto n = static_cast<std::size_t>(count);
  if (n <= source->pub.bytes_in_buffer) {
    source->pub.next_input_byte += n;
    source->pub.bytes_in_buffer -= n;
    return;
  }
  n -= source->pub.bytes_in_buffer;
  source->pub.bytes_in_buffer = 0;
  source->input->Skip(n);  // a short skip shows up as the end at the next fill
}

}  // namespace

void Create(jpeg_decompress_struct* info, ErrorManager* errors, SourceManager* source, ByteInput* input,
            const std::atomic<bool>* cancel) {
  info->err = jpeg_std_error(&errors->pub);
  errors->pub.error_exit = ErrorExit;
  errors->pub.emit_message = NoteWarning;
  errors->pub.output_message = IgnoreOutput;
  errors->dataEnded = false;
  jpeg_create_decompress(info);
  source->pub.init_source = InitSource;
  source->pub.fill_input_buffer = FillInput;
  source->pub.skip_input_data = SkipInput;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = TermSource;
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
  source->input = input;
  source->cancel = cancel;
  source->ended = false;
  info->src = &source->pub;
}

}  // namespace kalivue::jpeg

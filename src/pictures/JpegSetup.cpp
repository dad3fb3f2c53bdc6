// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/JpegSetup.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>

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

// Our source never suspends: an empty buffer is refilled at once (past the
// end, with an EOI, which a segment cut short then reads as data).
void Refill(j_decompress_ptr info) {
  if (info->src->bytes_in_buffer == 0) info->src->fill_input_buffer(info);
}

unsigned NextByte(j_decompress_ptr info) {
  Refill(info);
  --info->src->bytes_in_buffer;
  return *info->src->next_input_byte++;
}

boolean ReadApp1(j_decompress_ptr info) {
  auto* capture = static_cast<ExifCapture*>(info->client_data);
  const unsigned high = NextByte(info);
  // The length counts its own two bytes; a bogus one means an empty segment.
  long remaining = static_cast<long>(high << 8 | NextByte(info)) - 2;
  if (remaining > 0 && !capture->found) {
    capture->size = 0;
    while (remaining > 0 && capture->size < kExifCap) {
      Refill(info);
      if (reinterpret_cast<SourceManager*>(info->src)->ended) break;
      const std::size_t n =
          std::min({static_cast<std::size_t>(remaining), info->src->bytes_in_buffer, kExifCap - capture->size});
      std::memcpy(capture->bytes.data() + capture->size, info->src->next_input_byte, n);
      capture->size += n;
      info->src->next_input_byte += n;
      info->src->bytes_in_buffer -= n;
      remaining -= static_cast<long>(n);
    }
    capture->found = IsExifSegment(std::span<const unsigned char>(capture->bytes.data(), capture->size));
  }
  if (remaining > 0) info->src->skip_input_data(info, remaining);
  return TRUE;
}

}  // namespace

void CaptureExif(jpeg_decompress_struct* info, ExifCapture* capture) {
  capture->size = 0;
  capture->found = false;
  info->client_data = capture;
  jpeg_set_marker_processor(info, JPEG_APP0 + 1, ReadApp1);
}

Orientation OrientationOf(const ExifCapture& capture) {
  if (!capture.found) return Orientation::Upright;
  return ReadExifOrientation(std::span<const unsigned char>(capture.bytes.data(), capture.size));
}

DateTaken DateTakenOf(const ExifCapture& capture) {
  if (!capture.found) return {};
  return ReadExifDateTaken(std::span<const unsigned char>(capture.bytes.data(), capture.size));
}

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

/*
 * Opens libasound at run time and fills a table of function pointers from it, all or nothing: a
 * caller gets either a table with every pointer set or null. The table also owns the library
 * handle, so the pointers are valid just as long as the table lives.
 */
#include "tui/platform/sound/alsa_library.h"

#include <dlfcn.h>

namespace tui::platform {
namespace {

// Looks Name up; false when the library lacks it.
template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
  // The cast takes its type from the member passed in, and dlsym knows only the name, so name and
  // member must match; a mismatched pair would still compile if both functions exist.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

// unique_ptr skips its deleter for a null handle, so a failed dlopen never reaches dlclose.
void AlsaLibrary::Unloader::operator()(void* handle) const { dlclose(handle); }

std::unique_ptr<const AlsaLibrary> LoadAlsaLibrary() {
  auto library = std::make_unique<AlsaLibrary>();
  // RTLD_NOW resolves the library's own undefined functions here, so a broken installation shows
  // as null rather than failing at a later call.
  library->Handle.reset(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL));
  void* const h = library->Handle.get();
  if (!h) return nullptr;
  AlsaLibrary& l = *library;
  // The chain stops at the first missing name, leaving the members after it null.
  const bool complete =
      Find(h, "snd_lib_error_set_handler", l.snd_lib_error_set_handler) &&
      Find(h, "snd_config_update_free_global", l.snd_config_update_free_global) &&
      Find(h, "snd_pcm_open", l.snd_pcm_open) && Find(h, "snd_pcm_close", l.snd_pcm_close) &&
      Find(h, "snd_pcm_hw_params_malloc", l.snd_pcm_hw_params_malloc) &&
      Find(h, "snd_pcm_hw_params_free", l.snd_pcm_hw_params_free) &&
      Find(h, "snd_pcm_hw_params_any", l.snd_pcm_hw_params_any) &&
      Find(h, "snd_pcm_hw_params_set_access", l.snd_pcm_hw_params_set_access) &&
      Find(h, "snd_pcm_hw_params_set_format", l.snd_pcm_hw_params_set_format) &&
      Find(h, "snd_pcm_hw_params_set_channels", l.snd_pcm_hw_params_set_channels) &&
      Find(h, "snd_pcm_hw_params_set_rate_near", l.snd_pcm_hw_params_set_rate_near) &&
      Find(h, "snd_pcm_hw_params_set_buffer_time_near", l.snd_pcm_hw_params_set_buffer_time_near) &&
      Find(h, "snd_pcm_hw_params_set_period_time_near", l.snd_pcm_hw_params_set_period_time_near) &&
      Find(h, "snd_pcm_hw_params", l.snd_pcm_hw_params) &&
      Find(h, "snd_pcm_hw_params_get_buffer_size", l.snd_pcm_hw_params_get_buffer_size) &&
      Find(h, "snd_pcm_sw_params_malloc", l.snd_pcm_sw_params_malloc) &&
      Find(h, "snd_pcm_sw_params_free", l.snd_pcm_sw_params_free) &&
      Find(h, "snd_pcm_sw_params_current", l.snd_pcm_sw_params_current) &&
      Find(h, "snd_pcm_sw_params_set_start_threshold", l.snd_pcm_sw_params_set_start_threshold) &&
      Find(h, "snd_pcm_sw_params", l.snd_pcm_sw_params) && Find(h, "snd_pcm_state", l.snd_pcm_state) &&
      Find(h, "snd_pcm_prepare", l.snd_pcm_prepare) && Find(h, "snd_pcm_drop", l.snd_pcm_drop) &&
      Find(h, "snd_pcm_writei", l.snd_pcm_writei) && Find(h, "snd_pcm_recover", l.snd_pcm_recover) &&
      Find(h, "snd_pcm_delay", l.snd_pcm_delay);
  // Returning here destroys the table, and its Handle unloads the library.
  if (!complete) return nullptr;
  return library;
}

}  // namespace tui::platform

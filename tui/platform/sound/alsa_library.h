// libasound, loaded when the speaker is first wanted rather than linked: the
// program starts, silent, on a machine without it, and a run that never sounds
// never loads it.
#pragma once

#include <alsa/asoundlib.h>

#include <memory>

namespace tui::platform {

// The functions of libasound.so.2 the speaker calls, typed from ALSA's header and
// named as ALSA names them. Holds the library loaded while it lives.
struct AlsaLibrary {
  decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler = nullptr;
  decltype(&::snd_config_update_free_global) snd_config_update_free_global = nullptr;
  decltype(&::snd_pcm_open) snd_pcm_open = nullptr;
  decltype(&::snd_pcm_close) snd_pcm_close = nullptr;
  decltype(&::snd_pcm_hw_params_malloc) snd_pcm_hw_params_malloc = nullptr;
  decltype(&::snd_pcm_hw_params_free) snd_pcm_hw_params_free = nullptr;
  decltype(&::snd_pcm_hw_params_any) snd_pcm_hw_params_any = nullptr;
  decltype(&::snd_pcm_hw_params_set_access) snd_pcm_hw_params_set_access = nullptr;
  decltype(&::snd_pcm_hw_params_set_format) snd_pcm_hw_params_set_format = nullptr;
  decltype(&::snd_pcm_hw_params_set_channels) snd_pcm_hw_params_set_channels = nullptr;
  decltype(&::snd_pcm_hw_params_set_rate_near) snd_pcm_hw_params_set_rate_near = nullptr;
  decltype(&::snd_pcm_hw_params_set_buffer_time_near) snd_pcm_hw_params_set_buffer_time_near = nullptr;
  decltype(&::snd_pcm_hw_params_set_period_time_near) snd_pcm_hw_params_set_period_time_near = nullptr;
  decltype(&::snd_pcm_hw_params) snd_pcm_hw_params = nullptr;
  decltype(&::snd_pcm_hw_params_get_buffer_size) snd_pcm_hw_params_get_buffer_size = nullptr;
  decltype(&::snd_pcm_sw_params_malloc) snd_pcm_sw_params_malloc = nullptr;
  decltype(&::snd_pcm_sw_params_free) snd_pcm_sw_params_free = nullptr;
  decltype(&::snd_pcm_sw_params_current) snd_pcm_sw_params_current = nullptr;
  decltype(&::snd_pcm_sw_params_set_start_threshold) snd_pcm_sw_params_set_start_threshold = nullptr;
  decltype(&::snd_pcm_sw_params) snd_pcm_sw_params = nullptr;
  decltype(&::snd_pcm_state) snd_pcm_state = nullptr;
  decltype(&::snd_pcm_prepare) snd_pcm_prepare = nullptr;
  decltype(&::snd_pcm_drop) snd_pcm_drop = nullptr;
  decltype(&::snd_pcm_writei) snd_pcm_writei = nullptr;
  decltype(&::snd_pcm_recover) snd_pcm_recover = nullptr;
  decltype(&::snd_pcm_delay) snd_pcm_delay = nullptr;

  struct Unloader {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, Unloader> Handle;
};

// Loads libasound.so.2 and looks up its functions; null when the library, or any
// one of them, is missing.
std::unique_ptr<const AlsaLibrary> LoadAlsaLibrary();

}  // namespace tui::platform

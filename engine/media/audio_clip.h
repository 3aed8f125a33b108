#pragma once
// A sound by resource path ("Audio/2", "Audio/bgm/homebgm"): a WAV (PCM) or Ogg Vorbis file. These
// two are what the FFmpeg media backend decodes on Debian without extra plugins, and WAV is also
// what the low-latency effect player takes. Loading reads only the header: the length, rate and
// channels come from it; the samples are decoded by the playback backend.
#include <QByteArray>
#include <QString>
#include <memory>

class QTemporaryFile;

namespace engine {

enum class AudioDataLoadState { Unloaded, Loading, Loaded, Failed };

class AudioClip {
 public:
  enum class Format { Wav, OggVorbis };

  // Reads the header of `file`; on failure returns nothing and sets `error`.
  static std::shared_ptr<AudioClip> FromFile(const QString& file, QString& error);
  // A sound that is not a file of its own (an entry of an archive): the playback backends play
  // files, so the bytes go to a private file in the temporary cache that lives as long as the clip.
  static std::shared_ptr<AudioClip> FromBytes(const QByteArray& bytes, const QString& name, QString& error);
  // Registers the loader for Resources::Load<AudioClip> (".wav", then ".ogg") and the bytes decoder.
  static void RegisterLoader();

  const QString& name() const { return name_; }
  void setName(const QString& name) { name_ = name; }
  const QString& filePath() const { return file_; }
  Format format() const { return format_; }
  float length() const { return length_; }  // seconds
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Long sounds (music) are streamed; short WAV effects go to the low-latency player.
  bool streamed() const;

  AudioDataLoadState loadState() const { return state_; }
  // Lets the playback backend drop what it keeps for this clip; playing it again loads it again.
  void UnloadAudioData() { state_ = AudioDataLoadState::Unloaded; }
  void LoadAudioData() { state_ = AudioDataLoadState::Loaded; }

  static constexpr float kStreamAbove = 10.f;  // seconds

 private:
  QString name_;
  QString file_;
  Format format_ = Format::Wav;
  float length_ = 0;
  int frequency_ = 0;
  int channels_ = 0;
  AudioDataLoadState state_ = AudioDataLoadState::Loaded;
  std::shared_ptr<QTemporaryFile> own_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine

#!/usr/bin/env bash
# Makes the splash and start-up videos under assets/Video with Debian's ffmpeg.
# H.264 (yuv420p, no audio track) in MP4: the FFmpeg backend of Qt Multimedia decodes it.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=assets/Video
mkdir -p "$out"
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei' 2>/dev/null || true)
[ -f "$font" ] || font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

title() {  # text, size, y expression, fade-in start
  printf "drawtext=fontfile=%s:text='%s':fontsize=%s:fontcolor=white:x=(w-text_w)/2:y=%s:alpha='if(lt(t,%s),0,min(1,(t-%s)/0.5))'" \
    "$font" "$1" "$2" "$3" "$4" "$4"
}

# Splash: 1.6 s, a warm gradient that brightens, with the app's name.
ffmpeg -y -loglevel error -f lavfi -i "gradients=s=960x540:c0=0xff8a3d:c1=0xffd166:d=1.6:speed=0.02:r=30" \
  -vf "$(title 'Pelmora' 96 '(h-text_h)/2' 0.2),fade=t=in:st=0:d=0.3" \
  -t 1.6 -c:v libx264 -profile:v baseline -pix_fmt yuv420p -preset slow -crf 30 -an -movflags +faststart \
  "$out/splash.mp4"

# Start-up: 4 s, a sky-blue gradient with the name and a greeting.
ffmpeg -y -loglevel error -f lavfi -i "gradients=s=960x540:c0=0x4cc9f0:c1=0x4361ee:d=4:speed=0.015:r=30" \
  -vf "$(title 'Pelmora' 110 '(h-text_h)/2-60' 0.3),$(title '一起来学习吧' 56 '(h+text_h)/2+20' 1.0),fade=t=out:st=3.5:d=0.5" \
  -t 4 -c:v libx264 -profile:v baseline -pix_fmt yuv420p -preset slow -crf 30 -an -movflags +faststart \
  "$out/startup.mp4"

ls -l "$out"

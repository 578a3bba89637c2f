#!/usr/bin/env bash
# Draws the installer's background pictures, its activity mark and every button
# icon into src/resources/art/. The results are committed; rerun this after
# changing a drawing. The same tools give byte-identical files on every run.
#
#   bash tools/artwork/generate.sh [--sheet preview.png]
#
# --sheet also writes a preview that places the buttons on the pages the way the
# installer does, so the whole window can be judged at a glance.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
art="$root/src/resources/art"

# /usr/local/bin may hold a wrapper of the same name; use ImageMagick itself.
IM=/usr/bin/convert
FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
PY=python3

sheet=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sheet) sheet=${2:?--sheet needs a file name}; shift 2 ;;
    *) echo "usage: $0 [--sheet preview.png]" >&2; exit 2 ;;
  esac
done

for need in "$IM" "$FONT"; do
  [ -e "$need" ] || { echo "artwork: $need is missing (bash tools/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$art"

# No time stamps or profiles, so reruns give identical bytes.
QUIET=(-strip +set date:create +set date:modify -define png:exclude-chunks=date,time)
T=(-font "$FONT" -antialias)

# Palette shared by pictures and icons.
NAVY='#0A1B3A'
TEAL='#0C6573'
ORANGE_TOP='#F7A540'
ORANGE_BOTTOM='#EC8416'
INK='#16365C'          # dark text on light plates
GREEN='#80AD16'        # the progress bar's green

png() { "$IM" "$@"; }

# ico ID PNG... : packs the renders (one per size) into icon_ID.ico.
ico() {
  local id=$1; shift
  local args=() p w h
  for p in "$@"; do
    read -r w h < <("$IM" "$p" -format '%w %h\n' info:)
    "$IM" "$p" -depth 8 RGBA:"$p.rgba"
    args+=("$w" "$h" "$p.rgba")
  done
  "$PY" "$here/art.py" ico "$art/icon_$id.ico" "${args[@]}"
}

# --- the application mark --------------------------------------------------

# logo SIZE OUT: tile with a blue-to-teal gradient and three rising candles.
logo() {
  local size=$1 out=$2 radius drawing
  read -r radius drawing < <("$PY" "$here/art.py" logo "$size")
  local m=$((size - 1))
  png -size "${size}x${size}" -define gradient:angle=135 gradient:'#2F7FE0-#0FA39B' -alpha set \
    \( -size "${size}x${size}" xc:none -fill white -draw "roundrectangle 0,0 $m,$m $radius,$radius" \) \
    -compose DstIn -composite -compose Over \
    -draw "$drawing" "${QUIET[@]}" PNG32:"$out"
}

# A larger mark for the pictures, drawn on the 48 pixel grid and scaled.
logo 48 "$work/logo48.png"
png "$work/logo48.png" -filter Lanczos -resize 20x20 "${QUIET[@]}" PNG32:"$work/logo20.png"
png "$work/logo48.png" -filter Lanczos -resize 56x56 "${QUIET[@]}" PNG32:"$work/logo56.png"

# --- backgrounds -----------------------------------------------------------

W=600; H=300

# Shared ground: deep navy into teal, two soft glows, faint chart paper and a
# darker foot where the small white texts sit.
grid=""
for y in 30 60 90 120 150 180 210 240; do grid+="rectangle 0,$y 599,$y "; done
vgrid=""
for x in 60 120 180 240 300 360 420 480 540; do vgrid+="rectangle $x,0 $x,299 "; done
png -size ${W}x${H} -define gradient:angle=120 gradient:"$NAVY-$TEAL" +define gradient:angle \
  \( -size 520x520 radial-gradient:'rgba(38,190,205,0.30)-rgba(38,190,205,0)' \) -geometry +230-250 -compose Screen -composite \
  \( -size 420x420 radial-gradient:'rgba(40,110,230,0.28)-rgba(40,110,230,0)' \) -geometry -180+40 -compose Screen -composite \
  -compose Over \
  -fill 'rgba(255,255,255,0.035)' -draw "$grid" \
  -fill 'rgba(255,255,255,0.022)' -draw "$vgrid" \
  \( -size ${W}x110 gradient:'rgba(3,10,26,0)-rgba(3,10,26,0.55)' \) -geometry +0+190 -composite \
  "${QUIET[@]}" PNG24:"$work/ground.png"

# The chart behind the ready and finished pages: candles at the upper right and
# a low mountain line across the bottom, both quiet enough for text on top.
candles=$("$PY" "$here/art.py" candles 312 584 46 134 24 0.7 0.34)
mountain="M 0,300 L 0,236"
for x in $(seq 0 20 600); do
  y=$(awk -v x="$x" 'BEGIN { printf "%.1f", 236 - x * 0.045 - 7 * sin(x / 47.0) - 4 * sin(x / 19.0 + 1) }')
  mountain+=" L $x,$y"
done
mountain_line=${mountain#M 0,300 L 0,236 }
png -size ${W}x${H} xc:none \
  -fill 'rgba(60,210,220,0.07)' -stroke none -draw "path '$mountain L 600,300 Z'" \
  -fill none -stroke 'rgba(110,225,235,0.28)' -strokewidth 1.2 -draw "path 'M 0,236 ${mountain_line}'" \
  -stroke none -draw "$candles" \
  "${QUIET[@]}" PNG32:"$work/chart.png"

# brand X Y: the small mark and name in the top left corner of every page.
brand=( \( "$work/logo20.png" \) -geometry +16+10 -composite
        "${T[@]}" -fill 'rgba(255,255,255,0.88)' -pointsize 13 -annotate +44+25 'Brenlo'
        -fill 'rgba(255,255,255,0.55)' -pointsize 12 -annotate +92+25 '安装向导' )

# Ready page: name and slogan on the left, the install plate (289..484 x
# 160..199) sits on calm ground to the right of them.
png "$work/ground.png" "$work/chart.png" -composite "${brand[@]}" \
  "${T[@]}" -fill 'rgba(0,0,0,0.25)' -pointsize 50 -annotate +41+133 'Brenlo' \
  -fill white -stroke white -strokewidth 0.6 -pointsize 50 -annotate +40+131 'Brenlo' -stroke none \
  -fill "$ORANGE_TOP" -draw 'rectangle 42,145 71,147' \
  -fill 'rgba(255,255,255,0.92)' -pointsize 16 -annotate +40+174 '专业 · 免费的股票分析软件' \
  -fill 'rgba(255,255,255,0.55)' -pointsize 12 -annotate +40+198 '实时行情   智能选股   深度研判' \
  "${QUIET[@]}" PNG24:"$work/ready.png"

# Installing page: a faint track for the orbiting dot around (300, 125), the
# mark in its middle, and a plain dark foot for the status texts and the bar.
png "$work/ground.png" "${brand[@]}" \
  \( -size 240x240 radial-gradient:'rgba(40,200,210,0.22)-rgba(40,200,210,0)' \) -geometry +180+5 -composite \
  -fill none -stroke 'rgba(255,255,255,0.10)' -strokewidth 2 -draw 'circle 300,125 300,30' \
  -stroke 'rgba(255,255,255,0.05)' -strokewidth 1 -draw 'circle 300,125 300,50' -stroke none \
  \( "$work/logo56.png" \) -geometry +272+80 -composite \
  "${T[@]}" -fill 'rgba(255,255,255,0.85)' -pointsize 15 -gravity North -annotate +0+146 'Brenlo' -gravity NorthWest \
  "${QUIET[@]}" PNG24:"$work/installing.png"

# Finished page: a friendly done message on the left; the start plate takes
# the install plate's place.
png "$work/ground.png" "$work/chart.png" -composite "${brand[@]}" \
  -fill "$GREEN" -draw 'circle 61,112 61,90' \
  -fill none -stroke white -strokewidth 3.2 -draw 'stroke-linecap round stroke-linejoin round polyline 50,112 58,120 73,104' -stroke none \
  "${T[@]}" -fill white -stroke white -strokewidth 0.5 -pointsize 30 -annotate +94+123 '安装完成' -stroke none \
  -fill 'rgba(255,255,255,0.92)' -pointsize 14 -annotate +40+164 'Brenlo 已成功安装到您的电脑' \
  -fill 'rgba(255,255,255,0.55)' -pointsize 12 -annotate +40+188 '开启您的智能投资之旅' \
  "${QUIET[@]}" PNG24:"$work/finished.png"

# The minimise and close buttons paint the ready picture beneath them on every
# page, and so does the start plate on the finished page: those blocks must
# decode to the same pixels in all pictures. They are copied from the ready
# page on 8 x 8 block boundaries, with no chroma subsampling, so the encoder
# sees identical blocks.
corner=(-crop 64x32+536+0 +repage)
plate=(-crop 224x64+272+144 +repage)
png "$work/installing.png" \( "$work/ready.png" "${corner[@]}" \) -geometry +536+0 -composite \
  "${QUIET[@]}" PNG24:"$work/installing.png"
png "$work/finished.png" \( "$work/ready.png" "${corner[@]}" \) -geometry +536+0 -composite \
  \( "$work/ready.png" "${plate[@]}" \) -geometry +272+144 -composite \
  "${QUIET[@]}" PNG24:"$work/finished.png"

# OleLoadPicture takes the size from the JFIF density: 96 dpi gives 600 x 300
# pixels on a 96 dpi screen.
for page in ready installing finished; do
  png "$work/$page.png" -strip -colorspace sRGB -type TrueColor -sampling-factor 1x1 \
    -interlace None -quality 92 -units PixelsPerInch -density 96 \
    JPEG:"$art/$page.jpg"
done

# --- the activity mark -----------------------------------------------------

# One soft white dot above the centre; the window turns the picture about its
# centre, so the dot orbits.
png -size 250x250 xc:none \
  \( -size 250x250 xc:none -fill 'rgba(255,255,255,0.55)' -draw 'circle 125,30 125,21' -blur 0x3 \) -composite \
  -fill white -draw 'circle 125,30 125,23' \
  "${QUIET[@]}" PNG32:"$art/mark.png"

# --- icons -----------------------------------------------------------------

# Window buttons, 16 x 16, white on the dark picture.
glyph16() {  # glyph16 OUT cross|minus IN(1)/OUT(0)
  local out=$1 shape=$2 in=$3 draw
  case $shape in
    cross) draw="stroke-linecap round line 4.5,4.5 11.5,11.5 line 11.5,4.5 4.5,11.5" ;;
    minus) draw="stroke-linecap round line 4,8.5 12,8.5" ;;
  esac
  if [ "$in" = 1 ]; then
    png -size 16x16 xc:none -fill 'rgba(255,255,255,0.18)' -draw 'circle 7.5,7.5 7.5,0' \
      -fill none -stroke white -strokewidth 1.6 -draw "$draw" "${QUIET[@]}" PNG32:"$out"
  else
    png -size 16x16 xc:none \
      -fill none -stroke 'rgba(255,255,255,0.72)' -strokewidth 1.6 -draw "$draw" "${QUIET[@]}" PNG32:"$out"
  fi
}
glyph16 "$work/131.png" cross 1; glyph16 "$work/132.png" cross 0
glyph16 "$work/133.png" minus 1; glyph16 "$work/134.png" minus 0

# Browse button, 20 x 20, on the dialog colour below the picture.
browse() {  # browse OUT TOP BOTTOM
  png -size 20x20 gradient:"$2-$3" -alpha set \
    \( -size 20x20 xc:none -fill white -draw 'roundrectangle 0,0 19,19 4,4' \) -compose DstIn -composite -compose Over \
    -fill none -stroke white -strokewidth 1.8 \
    -draw 'stroke-linecap round stroke-linejoin round line 5,10 14,10 polyline 10.5,6 14.5,10 10.5,14' \
    "${QUIET[@]}" PNG32:"$1"
}
browse "$work/135.png" '#5AA8F2' '#2F7BD6'
browse "$work/136.png" '#3C8EE4' '#2263BE'

# Check boxes, 14 x 14: a white box that reads on the dark picture and on the
# light dialog colour alike.
checkbox() {  # checkbox OUT TICK(1/0)
  local tick=()
  [ "$2" = 1 ] && tick=(-fill none -stroke '#5E9A0C' -strokewidth 2
    -draw 'stroke-linecap round stroke-linejoin round polyline 3.5,7 6,9.5 10.5,4.2')
  png -size 14x14 xc:none -fill white -stroke '#8A9BB0' -strokewidth 1 \
    -draw 'roundrectangle 0.5,0.5 12.5,12.5 2.5,2.5' -stroke none "${tick[@]}" \
    "${QUIET[@]}" PNG32:"$1"
}
checkbox "$work/137.png" 1
checkbox "$work/138.png" 0

# Semibold caption: drawn at four times the size with a fine outline and scaled
# down, which gives a cleaner medium weight than a stroke at the final size.
caption() {  # caption OUT W H SIZE COLOUR DX DY TEXT
  png -size "$(($2 * 4))x$(($3 * 4))" xc:none "${T[@]}" -pointsize "$(($4 * 4))" -gravity Center \
    -fill "$5" -stroke "$5" -strokewidth 2.4 -annotate "$(printf '%+d%+d' $(($6 * 4)) $(($7 * 4)))" "$8" \
    -filter Lanczos -resize "${2}x${3}!" "${QUIET[@]}" PNG32:"$1"
}

# Pill plates, 195 x 39, with the caption left of a round arrow disc.
plate() {  # plate OUT TOP BOTTOM RIM TEXT TEXTCOLOUR TEXTSHADOW DISC ARROW
  local out=$1 top=$2 bottom=$3 rim=$4 text=$5 ink=$6 shadow=$7 disc=$8 arrow=$9
  caption "$work/shadow.png" 195 39 17 "$shadow" -11 1 "$text"
  caption "$work/caption.png" 195 39 17 "$ink" -11 0 "$text"
  png -size 195x39 gradient:"$top-$bottom" -alpha set \
    \( -size 195x39 xc:none -fill white -draw 'roundrectangle 0,0 194,38 19.5,19.5' \) -compose DstIn -composite -compose Over \
    -fill none -stroke "$rim" -strokewidth 1 -draw 'roundrectangle 0.5,0.5 193.5,37.5 19,19' \
    -stroke none -fill "$disc" -draw 'circle 174,19 174,6.5' \
    -fill none -stroke "$arrow" -strokewidth 2 \
    -draw 'stroke-linecap round stroke-linejoin round line 168,19 179.5,19 polyline 175,14.5 179.5,19 175,23.5' \
    -stroke none "$work/shadow.png" -composite "$work/caption.png" -composite \
    "${QUIET[@]}" PNG32:"$out"
}
# In (hover) faces are the dark ones, out faces the light grey ones.
plate "$work/139.png" '#475A71' '#243346' 'rgba(255,255,255,0.30)' '快速安装' white 'rgba(0,0,0,0.35)' "$ORANGE_TOP" white
plate "$work/140.png" '#FDFEFF' '#D4DCE5' 'rgba(255,255,255,0.95)' '快速安装' "$INK" 'rgba(255,255,255,0.6)' "$ORANGE_BOTTOM" white
plate "$work/156.png" '#475A71' '#243346' 'rgba(255,255,255,0.30)' '立即体验' white 'rgba(0,0,0,0.35)' "$GREEN" white
plate "$work/157.png" '#FDFEFF' '#D4DCE5' 'rgba(255,255,255,0.95)' '立即体验' "$INK" 'rgba(255,255,255,0.6)' "$GREEN" white
# Not yet agreed: orange, with the caption and the disc greyed out.
plate "$work/166.png" "$ORANGE_TOP" "$ORANGE_BOTTOM" 'rgba(255,255,255,0.35)' '快速安装' '#D9CFC4' 'rgba(120,60,0,0.25)' 'rgba(255,255,255,0.22)' 'rgba(230,220,210,0.85)'

# Custom-install tab, 122 x 23, standing on the picture's lower edge.
tab() {  # tab OUT IN(1/0) down|up
  local out=$1 in=$2 dir=$3 fill rim ink tri
  if [ "$in" = 1 ]; then fill='rgba(255,255,255,0.22)' rim='rgba(255,255,255,0.45)' ink=white
  else fill='rgba(255,255,255,0.10)' rim='rgba(255,255,255,0.24)' ink='rgba(255,255,255,0.86)'; fi
  if [ "$dir" = down ]; then tri='polygon 95.5,9.5 104.5,9.5 100,14.5'; else tri='polygon 95.5,14.5 104.5,14.5 100,9.5'; fi
  png -size 122x23 xc:none \
    -fill "$fill" -stroke "$rim" -strokewidth 1 -draw 'roundrectangle 0.5,0.5 120.5,30 5,5' -stroke none \
    "${T[@]}" -fill "$ink" -pointsize 12 -annotate +26+16 '自定义安装' \
    -draw "$tri" "${QUIET[@]}" PNG32:"$out"
}
tab "$work/141.png" 1 down; tab "$work/142.png" 0 down
tab "$work/143.png" 1 up;   tab "$work/144.png" 0 up

# Licence link, 85 x 22.
link() {  # link OUT TEXTCOLOUR LINECOLOUR
  png -size 85x22 xc:none "${T[@]}" -fill "$2" -pointsize 12 -annotate +6+15 '用户许可协议' \
    -fill "$3" -draw 'rectangle 6,18 77,18' "${QUIET[@]}" PNG32:"$1"
}
link "$work/167.png" white white
link "$work/168.png" 'rgba(255,255,255,0.80)' 'rgba(255,255,255,0.45)'

# Message box faces, 78 x 28, on the box's light grey panel.
face() {  # face OUT TOP BOTTOM RIM TEXT TEXTCOLOUR TEXTSHADOW
  png -size 78x28 gradient:"$2-$3" -alpha set \
    \( -size 78x28 xc:none -fill white -draw 'roundrectangle 0,0 77,27 4,4' \) -compose DstIn -composite -compose Over \
    -fill none -stroke "$4" -strokewidth 1 -draw 'roundrectangle 0.5,0.5 76.5,26.5 3.5,3.5' -stroke none \
    "${T[@]}" -pointsize 13 -gravity Center -fill "$7" -annotate +0+1 "$5" \
    -fill "$6" -annotate +0+0 "$5" \
    "${QUIET[@]}" PNG32:"$1"
}
face "$work/160.png" '#FFBE63' '#F89C33' '#EE9A3A' '确 定' white 'rgba(170,80,0,0.35)'
face "$work/161.png" "$ORANGE_TOP" "$ORANGE_BOTTOM" '#DA7A14' '确 定' white 'rgba(150,70,0,0.40)'
face "$work/164.png" '#FFBE63' '#F89C33' '#EE9A3A' '继续安装' white 'rgba(170,80,0,0.35)'
face "$work/165.png" "$ORANGE_TOP" "$ORANGE_BOTTOM" '#DA7A14' '继续安装' white 'rgba(150,70,0,0.40)'
face "$work/162.png" '#FFFFFF' '#F7F7F7' '#C4C4C4' '取消安装' '#4A4A4A' 'rgba(255,255,255,0)'
face "$work/163.png" '#EDEDED' '#DCDCDC' '#BDBDBD' '取消安装' '#555555' 'rgba(255,255,255,0.7)'

# Agreement close marks, 9 x 8, drawn pixel by pixel.
xmark() {  # xmark OUT COLOUR
  local pix=""
  local rows=("XX.....XX" ".XX...XX." "..XX.XX.." "...XXX..." "...XXX..." "..XX.XX.." ".XX...XX." "XX.....XX")
  local y x
  for y in 0 1 2 3 4 5 6 7; do
    for x in 0 1 2 3 4 5 6 7 8; do
      [ "${rows[$y]:$x:1}" = X ] && pix+="point $x,$y "
    done
  done
  png -size 9x8 xc:none -fill "$2" -draw "$pix" "${QUIET[@]}" PNG32:"$1"
}
xmark "$work/173.png" '#8E8E8E'
xmark "$work/174.png" '#474747'

logo 16 "$work/128-16.png"
logo 32 "$work/128-32.png"
# 32 first: a load that asks for the resource's own size gets the first image.
ico 128 "$work/128-32.png" "$work/128-16.png" "$work/logo48.png"
for id in 131 132 133 134 135 136 137 138 139 140 141 142 143 144 156 157 160 161 162 163 164 165 166 167 168 173 174; do
  ico "$id" "$work/$id.png"
done

# --- checks ----------------------------------------------------------------

"$PY" "$here/art.py" verify "$art" \
  128=32x32,16x16,48x48 131=16x16 132=16x16 133=16x16 134=16x16 135=20x20 136=20x20 \
  137=14x14 138=14x14 139=195x39 140=195x39 141=122x23 142=122x23 143=122x23 144=122x23 \
  156=195x39 157=195x39 160=78x28 161=78x28 162=78x28 163=78x28 164=78x28 165=78x28 \
  166=195x39 167=85x22 168=85x22 173=9x8 174=9x8

# The blocks that buttons render from the ready picture must match exactly.
same() {  # same CROP PAGE
  local diff
  diff=$("$IM" "$art/ready.jpg" "$art/$2.jpg" -crop "$1" +repage -compose Difference -composite \
    -format '%[fx:maxima]' info:)
  [ "$diff" = 0 ] || { echo "artwork: $2.jpg differs from ready.jpg in $1" >&2; exit 1; }
}
same 16x16+555+8 installing; same 36x16+555+8 finished; same 195x39+289+160 finished

# --- preview ---------------------------------------------------------------

if [ -n "$sheet" ]; then
  . "$here/preview.sh"
fi
echo "artwork: written to ${art#"$root"/}"

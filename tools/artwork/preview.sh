# Sourced by generate.sh --sheet: composes the written artwork the way the
# installer places it, one row per window state, plus the icons enlarged.
# Uses $IM, $FONT, $art, $work and $sheet from generate.sh.

pv="$work/preview"
mkdir -p "$pv"
for f in "$art"/icon_*.ico; do
  id=${f##*/icon_}; id=${id%.ico}
  # The last image of the application icon is its largest.
  "$IM" "$f[-1]" PNG32:"$pv/$id.png"
done

at() { echo \( "$pv/$1.png" \) -geometry "+$2+$3" -composite; }
label() {  # label TEXT : prints the file name of a caption strip
  local labels
  labels=$(printf '%s' "$1" | md5sum | cut -c1-8)
  "$IM" -size 600x22 xc:'#23262B' -font "$FONT" -pointsize 12 -fill '#C8CDD4' -annotate +6+16 "$1" \
    PNG24:"$pv/label$labels.png"
  echo "$pv/label$labels.png"
}
agree_text=(-font "$FONT" -pointsize 12 -fill 'rgb(254,254,254)' -annotate +31+286 '同意')

# Ready page as it opens, then with the pointer over every button in turn.
"$IM" "$art/ready.jpg" $(at 134 555 8) $(at 132 575 8) $(at 140 289 160) $(at 137 13 275) \
  "${agree_text[@]}" $(at 168 56 271) $(at 142 465 277) PNG24:"$pv/ready.png"
"$IM" "$art/ready.jpg" $(at 133 555 8) $(at 131 575 8) $(at 139 289 160) $(at 137 13 275) \
  "${agree_text[@]}" $(at 167 56 271) $(at 141 465 277) PNG24:"$pv/ready_hover.png"
"$IM" "$art/ready.jpg" $(at 134 555 8) $(at 132 575 8) $(at 166 289 160) $(at 138 13 275) \
  "${agree_text[@]}" $(at 168 56 271) $(at 142 465 277) PNG24:"$pv/ready_off.png"

# Custom-install area open: the window is 450 high, the foot in the dialog colour.
"$IM" "$art/ready.jpg" -background '#F0F0F0' -extent 600x450 \
  $(at 134 555 8) $(at 132 575 8) $(at 140 289 160) $(at 137 13 275) "${agree_text[@]}" \
  $(at 168 56 271) $(at 144 465 277) \
  -font "$FONT" -pointsize 12 -fill black -annotate +80+350 '安装到:' \
  -fill white -stroke '#7A7A7A' -draw 'rectangle 123,336 392,356' -stroke none \
  -fill black -annotate +127+351 'C:\\Brenlo' \
  $(at 136 395 337) $(at 137 80 376) -fill black -annotate +98+388 '添加到桌面快捷方式' \
  PNG24:"$pv/custom.png"

# Installing page at 42 %, the mark turned by 60 degrees.
fill_x=$(awk 'BEGIN { printf "%d", 194 * 0.42 + 203 }')
"$IM" "$art/mark.png" -background none -rotate 60 -gravity center -extent 250x250 +repage PNG32:"$pv/mark.png"
"$IM" "$art/installing.jpg" $(at 134 555 8) $(at 132 575 8) $(at mark 175 0) \
  -fill white -draw 'roundrectangle 200,277 399,282 3,3' \
  -fill 'rgb(128,173,22)' -draw "roundrectangle 201,278 $((fill_x + 1)),281 2,2" \
  -font "$FONT" -pointsize 12 -fill white -gravity North -annotate +0+251 '实时行情、自选股、智能预警，一个软件全部搞定' \
  -gravity NorthEast -annotate +400+272 '安装进度:' -gravity NorthWest -annotate +404+272 '42%' \
  PNG24:"$pv/installing.png"

"$IM" "$art/finished.jpg" $(at 134 555 8) $(at 132 575 8) $(at 157 289 160) PNG24:"$pv/finished.png"
"$IM" "$art/finished.jpg" $(at 133 555 8) $(at 132 575 8) $(at 156 289 160) PNG24:"$pv/finished_hover.png"

# Message box, both kinds, and the agreement window's corner.
box() {  # box OUT FACES...
  local out=$1; shift
  "$IM" -size 302x215 xc:'rgb(254,202,103)' -fill 'rgb(238,238,238)' -draw 'rectangle 4,4 297,210' \
    -font "$FONT" -fill red -stroke red -strokewidth 0.5 -pointsize 16 -gravity North -annotate +0+16 '系统提示' \
    -stroke none -fill black -pointsize 12 -gravity NorthWest \
    -annotate +44+52 '尊敬的用户,当前系统正在执行安装,' -annotate +30+72 '你确定要退出安装操作么?' \
    "$@" PNG24:"$out"
}
box "$pv/box2.png" $(at 165 70 168) $(at 163 155 168)
box "$pv/box2_hover.png" $(at 164 70 168) $(at 162 155 168)
box "$pv/box1.png" $(at 161 112 168)
"$IM" -size 160x60 xc:'rgb(254,202,103)' -fill 'rgb(238,238,238)' -draw 'rectangle 4,4 155,55' \
  $(at 174 131 12) $(at 173 111 12) PNG24:"$pv/agreement.png"

# Every icon three times its size on a dark and on a light ground.
icons() {  # icons GROUND OUT
  local ids=(131 132 133 134 135 136 137 138 173 174 167 168 141 142 143 144 160 161 164 165 162 163 139 140 156 157 166 128)
  local parts=() id
  for id in "${ids[@]}"; do
    "$IM" "$pv/$id.png" -filter point -resize 300% -background "$1" -flatten \
      -bordercolor "$1" -border 6 PNG24:"$pv/z_$id.png"
    parts+=("$pv/z_$id.png")
  done
  "$IM" -background "$1" "${parts[@]:0:12}" -gravity center +append \( "${parts[@]:12:8}" -gravity center +append \) \
    \( "${parts[@]:20}" -gravity center +append \) -gravity NorthWest -append PNG24:"$2"
}
icons '#173552' "$pv/icons_dark.png"
icons '#EEEEEE' "$pv/icons_light.png"

"$IM" -background '#1B1E22' \
  \( $(label '准备页 ready.jpg (171)') "$pv/ready.png" $(label '悬停') "$pv/ready_hover.png" \
     $(label '未同意协议 (166)') "$pv/ready_off.png" -append \) \
  \( $(label '自定义安装展开 (450)') "$pv/custom.png" $(label '安装中 installing.jpg (172)') "$pv/installing.png" -append \) \
  \( $(label '完成页 finished.jpg (159)') "$pv/finished.png" $(label '悬停') "$pv/finished_hover.png" \
     \( "$pv/box2.png" "$pv/box2_hover.png" -bordercolor '#1B1E22' -border 4 +append \) \
     \( "$pv/box1.png" "$pv/agreement.png" -bordercolor '#1B1E22' -border 4 +append \) -append \) \
  -bordercolor '#1B1E22' -border 6 +append \
  \( "$pv/icons_dark.png" "$pv/icons_light.png" -append \) -gravity NorthWest -append \
  -strip PNG24:"$sheet"
echo "artwork: preview in $sheet"

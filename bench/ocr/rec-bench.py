#!/usr/bin/python3
"""Compare text-line recognisers on generated Chinese advertising lines.

Renders N lines (seeded, so every run sees the same crops) in the shapes a
line detector hands over: an axis-aligned box around one line, some margin,
glyphs of 28-80 px, coloured or textured backgrounds, outlines, a slight
tilt, JPEG.  Each crop is read by the PP-OCRv4 recogniser through OpenCV dnn
(models written by scripts/ocr-rec-static.py) and by Tesseract chi_sim.

usage: rec-bench.py KEYS.txt OUTDIR MODEL.onnx [--n 100] [--hard] [--long]
       [--width W | --min-width W --max-width W] [--no-tesseract]
MODEL comes from scripts/ocr-rec-static.py: without --width the crop keeps
its aspect (width rounded up to a multiple of 8, at least --min-width, wider
than --max-width squeezed); with
--width the model must have been written for that width, wider crops are
squeezed into it.
"""
import argparse
import os
import subprocess
import time

import cv2
import numpy as np
import onnx

KEYWORDS = ['加微信', '兼职', '刷单', '返利', '日结', '代理', '扫码进群',
            '免费领取', '招聘', '私聊', '赚钱', '贷款', '微商', '加群']
FILLER = ['高薪', '在家', '轻松', '月入过万', '手机', '操作', '名额有限',
          '先到先得', '咨询', '详情', '欢迎', '宝妈', '学生', '可做',
          '无需押金', '保底', '福利', '优惠', '活动', '限时', '每天',
          '正规', '靠谱', '长期', '诚招', '速来', '点击', '了解']
FONTS = [('/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc', 2),
         ('/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc', 2),
         ('/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc', 2),
         ('/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc', 2)]


def make_text(rng, long=False):
    n = rng.integers(5, 9) if long else rng.integers(1, 4)
    parts = [rng.choice(FILLER) for _ in range(n)]
    kw = rng.choice(KEYWORDS)
    parts.insert(rng.integers(0, len(parts) + 1), kw)
    if rng.random() < 0.4:
        parts.append('%d元' % rng.integers(50, 999))
    return ''.join(parts), kw


def background(rng, h, w):
    kind = rng.integers(0, 3)
    if kind == 0:
        return np.full((h, w, 3), rng.integers(0, 256, 3), np.uint8)
    if kind == 1:
        a, b = rng.integers(0, 256, 3), rng.integers(0, 256, 3)
        t = np.linspace(0, 1, w)[None, :, None]
        return np.ascontiguousarray(np.broadcast_to(a * (1 - t) + b * t, (h, w, 3)).astype(np.uint8))
    noise = rng.integers(0, 256, (max(h // 16, 2), max(w // 16, 2), 3)).astype(np.uint8)
    return cv2.GaussianBlur(cv2.resize(noise, (w, h)), (0, 0), 3)


def render(rng, fonts, hard=False, long=False):
    """One detector-style crop.  hard: small glyphs, weak contrast, more tilt,
    blur, a down- and up-scale and stronger JPEG.  long: 12-30 characters."""
    text, kw = make_text(rng, long)
    ft = fonts[rng.integers(0, len(fonts))]
    size = int(rng.integers(16, 41) if hard else rng.integers(28, 81))
    (tw, th), base = ft.getTextSize(text, size, -1)
    pad = int(size * 0.6)
    h, w = th + base + 2 * pad, tw + 2 * pad
    img = background(rng, h, w)
    mean = img.mean()
    if hard:
        step = rng.integers(60, 100)
        fg = np.clip(img.reshape(-1, 3).mean(0) + (-step if mean > 128 else step), 0, 255)
    else:
        fg = rng.integers(0, 70, 3) if mean > 128 else rng.integers(190, 256, 3)
    fg = tuple(int(v) for v in fg)
    org = (pad, pad + th)
    if rng.random() < 0.3:
        edge = tuple(int(255 - v) for v in fg)
        ft.putText(img, text, org, size, edge, max(2, size // 12), cv2.LINE_AA, True)
    ft.putText(img, text, org, size, fg, -1, cv2.LINE_AA, True)
    tilt = 6 if hard else 3
    angle = rng.uniform(-tilt, tilt)
    rot = cv2.getRotationMatrix2D((w / 2, h / 2), angle, 1.0)
    img = cv2.warpAffine(img, rot, (w, h), borderMode=cv2.BORDER_REPLICATE)
    # the detector's box: the line plus a margin of 10-30 % of its height
    m = int(th * rng.uniform(0.1, 0.3))
    slack = int(abs(np.tan(np.radians(angle))) * tw / 2)
    y0 = max(0, pad - m - slack)
    y1 = min(h, pad + th + base + m + slack)
    x0, x1 = max(0, pad - m), min(w, pad + tw + m)
    img = img[y0:y1, x0:x1]
    if hard:
        img = cv2.GaussianBlur(img, (0, 0), rng.uniform(0.6, 1.4))
        f = rng.uniform(0.6, 0.9)
        small = cv2.resize(img, None, fx=f, fy=f, interpolation=cv2.INTER_AREA)
        img = cv2.resize(small, (img.shape[1], img.shape[0]))
    elif rng.random() < 0.3:
        img = cv2.GaussianBlur(img, (0, 0), rng.uniform(0.5, 1.2))
    q = int(rng.integers(50, 76) if hard else rng.integers(75, 93))
    img = cv2.imdecode(cv2.imencode('.jpg', img, [cv2.IMWRITE_JPEG_QUALITY, q])[1],
                       cv2.IMREAD_COLOR)
    return img, text, kw


class PaddleRec:
    """Crop -> text, as the engine does it: height 48, BGR, (x/255-0.5)/0.5,
    padded on the right with 0, greedy CTC over the character list."""

    def __init__(self, keys_path, model, fixed_width=0, min_width=0, max_width=1600):
        keys = open(keys_path, encoding='utf-8').read().split('\n')
        if keys[-1] == '':
            keys.pop()
        self.chars = [''] + keys + [' ']
        self.net = cv2.dnn.readNetFromONNX(model)
        self.fixed, self.min, self.max = fixed_width, min_width, max_width

    def __call__(self, bgr):
        h, w = bgr.shape[:2]
        want = int(np.ceil(48.0 * w / h))
        if self.fixed:
            width = self.fixed
        else:
            width = min(max(self.min, (want + 7) // 8 * 8), self.max)
        nw = min(want, width)
        x = cv2.resize(bgr, (nw, 48), interpolation=cv2.INTER_LINEAR)
        x = (x.astype(np.float32) / 255.0 - 0.5) / 0.5
        blob = np.zeros((1, 3, 48, width), np.float32)
        blob[0, :, :, :nw] = x.transpose(2, 0, 1)
        self.net.setInput(blob)
        prob = self.net.forward()[0]
        best = prob.argmax(1)
        out, prev = [], 0
        for i in best:
            if i != prev and i != 0:
                out.append(self.chars[i])
            prev = i
        return ''.join(out)


def tesseract(path):
    r = subprocess.run(['tesseract', path, '-', '-l', 'chi_sim', '--psm', '7'],
                       capture_output=True, text=True,
                       env=dict(os.environ, OMP_THREAD_LIMIT='1'))
    return r.stdout


def edit_distance(a, b):
    d = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, d[0] = d[0], i
        for j, cb in enumerate(b, 1):
            prev, d[j] = d[j], min(d[j] + 1, d[j - 1] + 1, prev + (ca != cb))
    return d[len(b)]


def clean(s):
    return ''.join(s.split())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('keys')
    ap.add_argument('outdir')
    ap.add_argument('model')
    ap.add_argument('--width', type=int, default=0)
    ap.add_argument('--min-width', type=int, default=0)
    ap.add_argument('--hard', action='store_true')
    ap.add_argument('--long', action='store_true')
    ap.add_argument('--max-width', type=int, default=1600)
    ap.add_argument('--n', type=int, default=100)
    ap.add_argument('--seed', type=int, default=7)
    ap.add_argument('--no-tesseract', action='store_true')
    a = ap.parse_args()
    cv2.setNumThreads(1)
    os.makedirs(a.outdir, exist_ok=True)
    rng = np.random.default_rng(a.seed)
    fonts = []
    for path, idx in FONTS:
        f = cv2.freetype.createFreeType2()
        f.loadFontData(path, idx)
        fonts.append(f)
    rec = PaddleRec(a.keys, a.model, a.width, a.min_width, a.max_width)
    engines = {'ppocr': rec}
    if not a.no_tesseract:
        engines['tesseract'] = None
    stats = {k: dict(err=0, chars=0, exact=0, kw=0, ms=[]) for k in engines}
    rec(np.full((48, 96, 3), 255, np.uint8))  # first run allocates
    for n in range(a.n):
        img, text, kw = render(rng, fonts, a.hard, a.long)
        path = os.path.join(a.outdir, 'line%03d.png' % n)
        cv2.imwrite(path, img)
        for name in engines:
            t0 = time.perf_counter()
            got = clean(rec(img) if name == 'ppocr' else tesseract(path))
            ms = (time.perf_counter() - t0) * 1000
            s = stats[name]
            s['ms'].append(ms)
            s['err'] += edit_distance(text, got)
            s['chars'] += len(text)
            s['exact'] += got == text
            s['kw'] += kw in got
            if got != text:
                print('%s line%03d %dx%d want %s got %s' % (
                    name, n, img.shape[1], img.shape[0], text, got))
    print('\n| engine | char accuracy | exact lines | keyword found | median ms | p95 ms |')
    print('|---|---|---|---|---|---|')
    for name, s in stats.items():
        ms = np.array(s['ms'])
        print('| %s | %.1f %% | %d / %d | %d / %d | %.1f | %.1f |' % (
            name, 100.0 * (1 - s['err'] / s['chars']), s['exact'], a.n, s['kw'], a.n,
            np.median(ms), np.percentile(ms, 95)))


if __name__ == '__main__':
    main()

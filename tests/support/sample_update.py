#!/usr/bin/env python3
"""Two releases of the sample product for updates by patch, from the built sample product.

    sample_update.py <sample product folder> <work folder>

Writes <work>/product-1 (the sample product with a quote table of 5,000 rows in data/quotes.csv)
and <work>/product-2 (the table 2 % longer, and main.exe relinked: another link time in its
header, as every rebuild gives). The rows are the same in every run.
"""
import os
import random
import shutil
import struct
import sys


def main():
    product, work = sys.argv[1:3]
    q = random.Random(5)
    rows = ['2025-%02d-%02d,%.2f,%d\r\n' % (1 + i // 28 % 12, 1 + i % 28, q.uniform(5, 80), q.randint(1000, 99999))
            for i in range(5100)]
    for release, count in (('product-1', 5000), ('product-2', 5100)):
        target = os.path.join(work, release)
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(product, target)
        with open(os.path.join(target, 'data', 'quotes.csv'), 'w', newline='') as table:
            table.write(''.join(rows[:count]))
    main_exe = os.path.join(work, 'product-2', 'main.exe')
    data = bytearray(open(main_exe, 'rb').read())
    stamp = struct.unpack_from('<I', data, 0x3C)[0] + 8  # the COFF header's TimeDateStamp
    struct.pack_into('<I', data, stamp, struct.unpack_from('<I', data, stamp)[0] + 86400)
    open(main_exe, 'wb').write(data)


if __name__ == '__main__':
    main()

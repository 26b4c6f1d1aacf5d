"""The served content of update_sessions.sh: WWW/b<i>.bundle (random, 100 KiB
each) and, per session k, WWW/manifest_s<k>.dat naming them as s<k>/b<i>.bundle
with their sizes and MD5s. Usage: content.py WWW BUNDLES SESSIONS"""
import hashlib
import json
import os
import sys

www, count, sessions = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
bodies = [os.urandom(100 * 1024) for _ in range(count)]
digests = [hashlib.md5(body).hexdigest() for body in bodies]
for i, body in enumerate(bodies):
    with open(os.path.join(www, "b%d.bundle" % i), "wb") as f:
        f.write(body)
for k in range(sessions):
    infos = [{"name": "s%d/b%d" % (k, i), "filename": "s%d/b%d.bundle" % (k, i), "fileSize": len(body),
              "hash": digests[i]} for i, body in enumerate(bodies)]
    with open(os.path.join(www, "manifest_s%d.dat" % k), "w") as f:
        json.dump({"version": 2, "defaultVariant": "", "bundleInfos": infos}, f)

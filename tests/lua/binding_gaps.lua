-- Classes and argument rules scripts rely on: the bundle loader builder with
-- its two constructors and Create, a constructible Launcher, strict text
-- arguments, native errors that say where the script called.
local check = require("support.check").check
local failure = require("support.check").failure

local manifest = Framework.BundleManifest.Parse([[{"version":1,"defaultVariant":"","bundleInfos":[
  {"name":"plain","variant":"","hash":"","crc":0,"fileSize":0,"filename":"plain.bundle","encoding":"",
   "published":true,"dependencies":[],"assets":[],"streamedScene":false},
  {"name":"secret","variant":"","hash":"","crc":0,"fileSize":0,"filename":"secret.bundle",
   "encoding":"AES128_CTR_NONE","published":true,"dependencies":[],"assets":[],"streamedScene":false}]}]])
local plain, secret = manifest:GetBundleInfo("plain"), manifest:GetBundleInfo("secret")

local remote = Script.Res.FerlowBundleLoaderBuilder("http://127.0.0.1:9/bundles/", false)
local manager = Framework.BundleManager(manifest, remote)
local loader = remote:Create(manager, plain)
check(loader.Kind == "WebRequest" and loader.Uri == "http://127.0.0.1:9/bundles/plain.bundle", loader.Uri)
check(loader.BundleInfo.Name == "plain", "the loader keeps its bundle info")
local local_ = Script.Res.FerlowBundleLoaderBuilder("/nowhere/bundles/", false)
check(local_:Create(manager, plain).Kind == "LocalFile", "a local base address reads the file")
local err = failure(local_.Create, local_, manager, secret)
check(err:find("NotSupportedException: Not support the encryption algorithm 'AES128_CTR_NONE'.", 1, true), err)

local cipher = Framework.AesCtrStreamDecryptor("0123456789abcdef", "fedcba9876543210")
check(cipher.AlgorithmName == "AES128_CTR_NONE", cipher.AlgorithmName)
local withCipher = Script.Res.FerlowBundleLoaderBuilder("/nowhere/bundles/", false, cipher)
local decrypting = withCipher:Create(manager, secret)
check(decrypting.Kind == "Decrypting" and decrypting.Uri == "/nowhere/bundles/secret.bundle", decrypting.Uri)
err = failure(Framework.AesCtrStreamDecryptor, "short", "fedcba9876543210")
check(err:find("The 'Key' must be 16 byte!", 1, true), err)

-- Every class of the start-up layer is constructible but the downloader base.
local launcher = Script.Launcher()
check(launcher ~= nil and launcher.script ~= nil, "Script.Launcher()")
err = failure(Script.Downloader.AbstractDownloader)
check(err:find("Script.Downloader.AbstractDownloader does not have a constructor!", 1, true), err)

-- A table or boolean where text is expected raises instead of becoming "".
err = failure(Script.Utility.UtilMd5.md5, {})
check(err:find("bad argument #1 to Script.Utility.UtilMd5.md5 (string expected, got table)", 1, true), err)
err = failure(Script.Utility.Util.ReadFile, true)
check(err:find("(string expected, got boolean)", 1, true), err)
check(Script.Utility.UtilMd5.md5("") == "d41d8cd98f00b204e9800998ecf8427e", "text still works")

-- A native exception names where the script made the call.
local ok, e = pcall(function()
    return Script.Utility.UtilMd5.md5(nil)
end)
check(not ok and e:find("binding_gaps.lua:%d+: native exception: ArgumentNullException"), e)

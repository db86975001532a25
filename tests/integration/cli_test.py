#!/usr/bin/env python3
"""Tests the command line tool on real folders, with a real media database.

Usage: cli_test.py QRA ENGINE ITEM_TEXTS LIST_FOLDER WITH_BUS [TEST...]
"""
import json
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest
from pathlib import Path

from cli_tool import ENGINE, FAILED, MISSING, QRA, SUCCESS, USAGE, TerminalRun, ToolTest, make_tree, png, wav

ITEM_TEXTS, LIST_FOLDER, WITH_BUS = (sys.argv.pop(1) for _ in range(3))
FIXTURES = Path(__file__).resolve().parents[1] / "fixtures"
COMMANDS = ["attach", "detach", "storages", "scan", "devices", "check-device", "thumbs", "list", "get", "copy", "delete", "account"]
CAMERA = ["list", "--source", "SOURCE_PTP"]
LARGE = 20000
WAIT_FOR_ENGINE = b"to start engine..."  # in the library's log
FOLDER, IMAGE, VIDEO, MUSIC, RECORDING, GROUP, UHD, UP_FOLDER = 1, 2, 3, 5, 6, 9, 10, 13


def make_large_folder(folder):
    """As many pictures as take the scanner more than a moment, in no space."""
    png(folder / "0.png")
    for number in range(1, LARGE):
        os.link(folder / "0.png", folder / f"{number}.png")


def is_listening(path):
    with socket.socket(socket.AF_UNIX) as client:
        return client.connect_ex(str(path)) == 0


class UsageTest(ToolTest):
    def test_version_is_that_of_the_headers(self):
        self.assertEqual("qra 1.0.0\n", self.stdout("--version"))

    def test_help_tells_the_commands_and_the_exit_statuses(self):
        text = self.stdout("--help")
        for command in COMMANDS:
            self.assertIn(f"\n  {command} ", text)
        self.assertIn("2 the request failed", text)

    def test_each_command_has_help(self):
        for command in COMMANDS:
            with self.subTest(command):
                self.assertIn(f"qra {command}", self.stdout(command, "--help"))

    def test_wrong_arguments_are_a_usage_error(self):
        for arguments in ([], ["dance"], ["list"], ["list", "--rows", "0", "."], ["list", "--order", "round", "."],
                          ["list", "--limit", "-1", "."], ["list", "--no-such-option", "."], ["get", "."],
                          ["get", ".", "1"], ["get", ".", "one", "TITLE"], ["attach"], ["detach"], ["scan"],
                          ["attach", ".", "--as", "Stick"], ["attach", ".", "--as", "USBDrive"],
                          ["list", ".", "--bus", "1"], ["list", ".", "--folder-id", "1"],
                          [*CAMERA, "--device", "2"], [*CAMERA, "--bus", "1"], [*CAMERA, "--bus", "-1", "--device", "2"],
                          [*CAMERA, "--bus", "1", "--device", "2", "."],
                          [*CAMERA, "--bus", "1", "--device", "2", "--folder-id", "DCIM"],
                          [*CAMERA, "--bus", "1", "--device", "2", "--folder-id", "3", "--sort", "CATEGORY-TITLE"],
                          [*CAMERA, "--bus", "1", "--device", "2", "--no-scan"]):
            with self.subTest(arguments):
                self.assert_fails(USAGE, ".", *arguments)

    def test_what_is_wrong_is_named(self):
        for problem, arguments in {
                "dance: there is no such command": ["dance"], "leap: there is no such command": ["account", "leap"],
                "--jump: there is no such command or option": ["--jump"],
                "--content: there is no content type CONTENT-SMELL": ["list", ".", "--content", "CONTENT-SMELL"],
                "--extension: is no JSON object": ["list", ".", "--extension", "jpg"],
                "--extension: there is no list image": ["get", ".", "1", "TITLE", "--extension", '{"image":["jpg"]}'],
                "--keyword: only with": ["list", ".", "--keyword", "sea"]}.items():
            with self.subTest(arguments):
                self.assert_fails(USAGE, problem, *arguments)


class DriveTest(ToolTest):
    def test_attach_prints_the_name_of_the_new_drive(self):
        self.assertEqual("USBDrive1\n", self.stdout("attach", self.tree))
        self.assertEqual(self.tree, Path(self.media_path()).resolve())

    def test_attaching_twice_gives_the_same_drive(self):
        self.qra("attach", self.tree)
        self.assertEqual("USBDrive1\n", self.stdout("attach", self.tree))
        self.assertEqual(1, len(self.stdout("storages").splitlines()))

    def test_attach_takes_the_wanted_name(self):
        self.assertEqual("USBDrive7\n", self.stdout("attach", self.tree, "--as", "USBDrive7"))

    def test_attach_tells_that_a_drive_keeps_its_name(self):
        self.qra("attach", self.tree)
        result = self.qra("attach", self.tree, "--as", "USBDrive7")
        self.assertEqual(b"USBDrive1\n", result.stdout)
        self.assertIn(b"tree lies on USBDrive1 already, which keeps its name", result.stderr)

    def test_attach_refuses_a_name_in_use(self):
        other = self.directory / "other"
        other.mkdir()
        self.qra("attach", self.tree)
        self.assert_fails(FAILED, "in use", "attach", other, "--as", "USBDrive1")

    def test_folder_inside_a_drive_is_that_drive(self):
        (self.tree / "a" / "b").mkdir(parents=True)
        self.qra("attach", self.tree)
        self.assertEqual("USBDrive1\n", self.stdout("attach", self.tree / "a" / "b"))

    def test_only_directories_become_drives(self):
        (self.tree / "file").touch()
        self.assert_fails(FAILED, "No such file or directory", "attach", self.tree / "missing")
        self.assert_fails(FAILED, "Not a directory", "attach", self.tree / "file")
        self.assert_fails(FAILED, ".", "attach", "")

    def test_folder_that_holds_the_media_root_is_a_drive_without_doubles(self):
        png(self.tree / "once.png")
        self.qra("scan", self.directory, "--recursive")
        self.assertEqual(["once.png"], self.names(self.directory, "--sort", "CATEGORY-TITLE"))

    def test_storages_shows_drives_with_their_state(self):
        self.assertEqual("", self.stdout("storages"))
        self.qra("attach", self.tree)
        self.assertRegex(self.stdout("storages"), rf"^USBDrive1  not all scanned  \S+  {self.tree}\n$")
        self.qra("scan", self.tree, "--recursive")
        self.assertRegex(self.stdout("storages"), rf"^USBDrive1  scanned  \S+  {self.tree}\n$")

    def test_storages_shows_a_drive_whose_folder_went(self):
        self.qra("attach", self.tree)
        self.tree.rmdir()
        self.assertRegex(self.stdout("storages"), "^USBDrive1  absent ")

    def test_storages_keeps_odd_names_off_the_terminal(self):
        odd = self.directory / "a\033[2Jb\nc"
        odd.mkdir()
        self.qra("attach", odd)
        self.assertIn(r"a\x1b[2Jb\nc", self.stdout("storages"))

    def test_detached_drive_is_gone_until_it_comes_back_with_its_id(self):
        self.qra("attach", self.tree)
        before = self.stdout("storages").split()
        self.qra("detach", "USBDrive1")
        self.assertEqual("", self.stdout("storages"))
        self.assertFalse(os.path.lexists(self.media_path()))
        self.qra("attach", self.tree, "--as", "USBDrive3")
        self.assertEqual(before[-2], self.stdout("storages").split()[-2])

    def test_detach_of_an_unknown_drive_fails(self):
        self.assert_fails(FAILED, "USBDrive9: no such drive", "detach", "USBDrive9")

    def test_database_that_cannot_be_made_is_a_missing_service(self):
        self.assert_fails(MISSING, "media database", "storages", QRA_DATA_DIR="/proc/self/no-such-place")

    def test_output_that_cannot_be_written_is_told(self):
        self.qra("attach", self.tree)
        with open("/dev/full", "w") as full:
            result = subprocess.run([QRA, "storages"], env=self.environment, stdout=full, stderr=subprocess.PIPE)
        self.assertEqual(FAILED, result.returncode)
        self.assertIn(b"No space left on device", result.stderr)

    def test_output_that_is_closed_is_told_and_no_file_is_taken_for_it(self):
        self.qra("attach", self.tree)
        for closed in (">&-", "<&- >&-"):
            result = subprocess.run(["sh", "-c", f'exec "$@" {closed}', "sh", QRA, "storages"],
                                    env=self.environment, stderr=subprocess.PIPE)
            self.assertEqual(FAILED, result.returncode)
            self.assertIn(b"standard output: Bad file descriptor", result.stderr)
        self.qra("storages")

    def test_output_that_the_user_limits_do_not_allow_is_told(self):
        self.qra("attach", self.tree)
        limit = 16 << 20  # more than the media database takes
        with open(self.directory / "output", "ab") as output:
            output.truncate(limit)
            result = subprocess.run([QRA, "storages"], env=self.environment, stdout=output, stderr=subprocess.PIPE,
                                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
        self.assertEqual(FAILED, result.returncode)
        self.assertIn(b"File too large", result.stderr)

    def test_reader_that_has_gone_ends_the_tool_quietly(self):
        self.qra("attach", self.tree)
        read_end, write_end = os.pipe()
        os.close(read_end)
        result = subprocess.run([QRA, "storages"], env=self.environment, stdout=write_end, stderr=subprocess.PIPE)
        os.close(write_end)
        self.assertEqual((FAILED, b""), (result.returncode, result.stderr))


class AccountTest(ToolTest):
    ADDRESS = "https://example.org/dav/"

    def setUp(self):
        super().setUp()
        self.file = self.directory / "accounts" / "file"
        self.environment["QRA_ACCOUNTS"] = str(self.file)

    def add(self, name, *arguments, **more):
        return self.qra("account", "add", name, "--plugin", "webdav", "--address", self.ADDRESS, *arguments, **more)

    def accounts(self):
        return [json.loads(line) for line in self.stdout("account", "list", "--json").splitlines()]

    def test_added_accounts_are_listed_in_their_order(self):
        self.add("cloud", "--user", "anna")
        self.add("another one")
        self.assertEqual([{"name": "cloud", "plugin": "webdav", "address": self.ADDRESS, "user": "anna"},
                          {"name": "another one", "plugin": "webdav", "address": self.ADDRESS, "user": ""}],
                         self.accounts())
        self.assertEqual(f"cloud        webdav  anna  {self.ADDRESS}\n"
                         f"another one  webdav        {self.ADDRESS}\n", self.stdout("account", "list"))

    def test_password_is_stored_and_shown_nowhere(self):
        added = self.add("cloud", "--user", "anna", "--password-stdin", standard_input=b"se cret\n", QRA_LOG="debug")
        self.assertIn("password=se cret\n", self.file.read_text())
        self.assertEqual(0o600, self.file.stat().st_mode & 0o777)
        for result in (added, self.qra("account", "list", QRA_LOG="debug"),
                       self.qra("account", "list", "--json", QRA_LOG="debug")):
            self.assertNotIn(b"cret", result.stdout + result.stderr)

    def test_password_that_does_not_come_is_told(self):
        self.assert_fails(USAGE, "no password", "account", "add", "cloud", "--plugin", "webdav", "--address",
                          self.ADDRESS, "--password-stdin")
        self.assertEqual([], self.accounts())

    def test_removed_account_is_gone(self):
        self.add("cloud")
        self.assertEqual("", self.stdout("account", "remove", "cloud"))
        self.assertEqual([], self.accounts())
        self.assert_fails(FAILED, "no account cloud", "account", "remove", "cloud")

    def test_name_is_taken_once(self):
        self.add("cloud")
        self.assert_fails(FAILED, "already", "account", "add", "cloud", "--plugin", "feed", "--address", self.ADDRESS)

    def test_what_is_no_account_is_a_usage_error(self):
        for arguments in ([], ["add"], ["add", "cloud"], ["add", "cloud", "--plugin", "webdav"], ["remove"],
                          ["add", "cloud", "--plugin", "webdav", "--address", "no address"],
                          ["add", "", "--plugin", "webdav", "--address", self.ADDRESS]):
            with self.subTest(arguments):
                self.assert_fails(USAGE, ".", "account", *arguments)

    def test_address_that_no_service_is_reached_by_is_refused_with_those_that_are(self):
        self.assert_fails(USAGE, "begins with http:// or https://", "account", "add", "cloud", "--plugin", "webdav",
                          "--address", "ftp://localhost/")
        self.assertEqual([], self.accounts())

    def test_address_with_a_password_is_refused_and_not_repeated(self):
        result = self.qra("account", "add", "cloud", "--plugin", "webdav", "--address", "http://anna:secret@localhost/",
                          status=USAGE)
        self.assertNotIn(b"secret", result.stderr)
        self.assertIn(b"without user and password", result.stderr)

    def test_file_that_others_may_read_is_refused_with_its_name(self):
        self.add("cloud")
        self.file.chmod(0o644)
        self.assert_fails(FAILED, re.escape(str(self.file)) + ".*others", "account", "list")

    def test_odd_names_are_kept_off_the_terminal(self):
        self.add("a\u202eb")
        self.assertIn("a\\u202eb", self.stdout("account", "list"))


class ScanTest(ToolTest):
    def counts(self, *arguments):
        message = self.qra("scan", *arguments).stderr.decode().splitlines()[-1]
        return tuple(map(int, re.findall(r"\d+", message)))

    def test_scan_tells_what_changed(self):
        make_tree(self.tree)
        self.qra("attach", self.tree)
        files, new, changed, gone, unreadable = self.counts(self.tree, "--recursive")
        self.assertEqual((10, 10, 0, 0), (files, new, changed, gone))
        self.assertGreater(unreadable, 0)
        self.assertEqual((10, 0, 0, 0), self.counts(self.tree, "--recursive")[:4])
        (self.tree / "IMG_2.png").unlink()
        png(self.tree / "IMG_10.png", 50, 50)
        png(self.tree / "new.png")
        self.assertEqual((10, 1, 1, 1), self.counts(self.tree, "--recursive")[:4])

    def test_without_recursive_only_the_folder_itself(self):
        make_tree(self.tree)
        self.assertEqual((6, 6), self.counts(self.tree)[:2])

    def test_scan_attaches_first_and_says_so(self):
        self.assertIn(f"qra: attached {self.tree} as USBDrive1".encode(), self.qra("scan", self.tree).stderr)

    def test_scan_of_a_missing_folder_fails(self):
        self.assert_fails(FAILED, "No such file or directory", "scan", self.tree / "missing")

    def test_interrupted_scan_ends_cleanly_and_the_next_one_completes_it(self):
        make_large_folder(self.tree)
        for _ in range(10):  # a scan that is done when the signal comes is begun anew
            shutil.rmtree(self.directory / "data", ignore_errors=True)
            with TerminalRun([QRA, "scan", str(self.tree)], self.environment) as run:
                run.read_until(r"\[[#.]{20}\] \d+ of \d+ files")
                run.process.send_signal(signal.SIGINT)
                status = run.wait()
            if status != SUCCESS:
                break
        self.assertEqual(FAILED, status)
        self.assertIn("interrupted", run.text)
        self.assertEqual(LARGE, self.counts(self.tree)[0])
        self.assertEqual(LARGE, int(self.stdout("list", self.tree, "--no-scan").split()[1]))


class ListTest(ToolTest):
    def setUp(self):
        super().setUp()
        make_tree(self.tree)

    def test_folder_by_title_has_the_up_folder_the_folders_and_the_media(self):
        tiles = self.tiles(self.tree)
        self.assertEqual([UP_FOLDER, FOLDER, FOLDER, FOLDER], [tile["MEDIA_TYPE"] for tile in tiles[:4]])
        self.assertEqual(["Holiday", "Music", "Recordings", "blues.wav", "clip.mp4", "IMG_2.png", "IMG_10.png",
                          "photo.heic"], [tile["DISPLAY_NAME"] for tile in tiles[1:]])

    def test_folder_by_date_has_the_newest_first_and_the_folders_last(self):
        tiles = self.tiles(self.tree, "--sort", "CATEGORY-FOLDER-DATE", "--mask", "0x06")
        times = [tile["MODIFIED_TIME"] for tile in tiles if tile["MEDIA_TYPE"] != FOLDER]
        self.assertEqual(5, len(times))
        self.assertEqual(sorted(times, reverse=True), times)
        self.assertEqual([FOLDER] * 3, [tile["MEDIA_TYPE"] for tile in tiles[5:]])

    def test_flat_view_has_the_whole_drive(self):
        self.assertEqual(["IMG_2.png", "IMG_10.png", "photo.heic", "Sea.png"],
                         self.names(self.tree, "--sort", "CATEGORY-TITLE", "--content", "CONTENT-IMAGE"))

    def test_keyword_search_finds_parts_of_names_in_any_case(self):
        self.assertEqual(["IMG_2.png", "IMG_10.png"],
                         self.names(self.tree, "--sort", "CATEGORY-KEYWORD-SEARCH", "--keyword", "img"))

    def test_photo_view_has_pictures_only(self):
        names = self.names(self.tree, "--sort", "CATEGORY-MSC-PHOTO")
        self.assertEqual({"IMG_2.png", "IMG_10.png", "photo.heic", "Sea.png"}, set(names))

    def test_recordings_stand_by_channel(self):
        tiles = self.tiles(self.tree / "Recordings", "--content", "CONTENT-PVR", "--sort",
                           "CATEGORY-FOLDER-CHANNEL_NAME", "--mask", "0x04")
        self.assertEqual([(RECORDING, "ABC", "News"), (RECORDING, "XYZ", "Film")],
                         [(tile["MEDIA_TYPE"], tile["CHANNEL_NAME"], tile["PROGRAM_TITLE"]) for tile in tiles])

    def test_group_headers_count_their_items(self):
        tiles = self.tiles(self.tree, "--sort", "CATEGORY-FOLDER-DATE", "--mask", "0x08")
        self.assertEqual({GROUP}, {tile["MEDIA_TYPE"] for tile in tiles})
        self.assertEqual(5, sum(tile["GROUP_ITEM_COUNT"] for tile in tiles))
        self.assertEqual(sorted((tile["DISPLAY_NAME"] for tile in tiles), reverse=True),
                         [tile["DISPLAY_NAME"] for tile in tiles])

    def test_uhd_titles_only_when_asked_for(self):
        options = [self.tree, "--sort", "CATEGORY-UHD-FOLDER-WITHUPFOLDER", "--content", "CONTENT-FOLDER"]
        self.assertNotIn(UHD, [tile["MEDIA_TYPE"] for tile in self.tiles(*options)])
        self.assertIn(UHD, [tile["MEDIA_TYPE"] for tile in self.tiles(*options, "--uhd")])

    def test_extension_lists_of_the_user_replace_the_built_in_ones(self):
        self.assertEqual(["Holiday", "Music", "Recordings", "clip.mp4"],
                         self.names(self.tree, "--extension", '{"param_media_extension_video":["mp4"]}'))

    def test_offset_and_limit_choose_tiles(self):
        everything = self.stdout("list", self.tree, "--json").splitlines()
        self.assertEqual(everything[2:5],
                         self.stdout("list", self.tree, "--json", "--offset", "2", "--limit", "3").splitlines())
        self.assertEqual("", self.stdout("list", self.tree, "--json", "--offset", "100"))
        self.assertEqual("", self.stdout("list", self.tree, "--json", "--limit", "0"))

    def test_json_is_the_text_of_the_library_in_every_view(self):
        self.qra("scan", self.tree, "--recursive")
        image_list = '{"param_media_extension_image":["png","heic"]}'
        views = [("CONTENT-FOLDER", "CATEGORY-FOLDER-TITLE", "0x26", "", "", ""),
                 ("CONTENT-FOLDER", "CATEGORY-FOLDER-TITLE", "0x2a", "", "", ""),
                 ("CONTENT-FOLDER", "CATEGORY-FOLDER-DATE", "0xa6", "", "", ""),
                 ("CONTENT-FOLDER", "CATEGORY-FOLDER", "0x06", "", "", ""),
                 ("CONTENT-IMAGE", "CATEGORY-TITLE", "0x04", "", image_list, ""),
                 ("CONTENT-IMAGE", "CATEGORY-TITLE", "0x0c", "", "", ""),
                 ("CONTENT-MUSIC", "CATEGORY-TRACK", "0x04", "", "", ""),
                 ("CONTENT-VIDEO", "CATEGORY-TITLE", "0x04", "", "", ""),
                 ("CONTENT-FOLDER", "CATEGORY-KEYWORD-SEARCH", "0x04", "i", "", "uhd"),
                 ("CONTENT-FOLDER", "CATEGORY-MSC-PHOTO", "0x04", "", "", ""),
                 ("CONTENT-PVR", "CATEGORY-CHANNEL_NUM", "0x0c", "", "", ""),
                 ("CONTENT-PVR", "CATEGORY-DATE", "0x04", "", "", ""),
                 ("CONTENT-UHD", "CATEGORY-TITLE", "0x04", "", "", "uhd")]
        for content, sort, mask, keyword, extension, uhd in views:
            with self.subTest(content=content, sort=sort, mask=mask):
                expected = subprocess.run(
                    [ITEM_TEXTS, self.media_path(), content, sort, mask, keyword, extension, uhd],
                    env=self.environment, capture_output=True, timeout=60, check=True).stdout
                self.assertNotEqual(b"", expected)
                options = ["--content", content, "--sort", sort, "--mask", mask, "--extension", extension]
                options += ["--keyword", keyword] if keyword else []
                options += ["--uhd"] if uhd else []
                self.assertEqual(expected, self.qra("list", self.tree, "--json", *options).stdout)

    def test_file_made_after_the_last_list_is_there(self):
        self.qra("scan", self.tree, "--recursive")
        png(self.tree / "just now.png")
        self.assertNotIn("just now.png", self.names(self.tree, "--no-scan"))
        self.assertIn("just now.png", self.names(self.tree))

    def test_folder_on_no_drive_is_attached_with_a_note(self):
        self.assertEqual(f"qra: attached {self.tree} as USBDrive1\n".encode(),
                         self.qra("list", self.tree, "--json").stderr)
        self.assertEqual(b"", self.qra("list", self.tree / "Holiday", "--json").stderr)

    def test_relative_paths_and_links_lead_to_the_folder(self):
        (self.directory / "link").symlink_to(self.tree / "Holiday")
        expected = self.stdout("list", self.tree / "Holiday", "--json")
        self.assertIn("Sea.png", expected)
        self.assertEqual(expected, self.stdout("list", self.directory / "link", "--json"))
        self.assertEqual(expected, self.stdout("list", f"{self.tree}/Music/../Holiday//", "--json"))

    def test_paths_that_are_no_folder_fail(self):
        for path, message in [("/no/such/place", "No such file"), (str(self.tree / "clip.mp4"), "Not a directory"),
                              ("x" * 4000, "File name too long"), ("x/" * 2000, "No such file"), ("", ".")]:
            with self.subTest(path[:20]):
                self.assert_fails(FAILED, message, "list", path)

    def test_refused_requests_fail(self):
        for options in (["--sort", "CATEGORY-FOLDER-CHANNEL_NAME"], ["--content", "CONTENT-UHD"], ["--mask", "0x44"],
                        ["--sort", "CATEGORY-ARTIST"]):
            with self.subTest(options):
                self.assert_fails(FAILED, "list request|page style", "list", self.tree, *options)
        self.assert_fails(FAILED, "CATEGORY-ARTIST with CONTENT-MUSIC of .*/USBDrive1", "list", self.tree, "--content",
                          "CONTENT-MUSIC", "--sort", "CATEGORY-ARTIST")

    def test_keyword_that_breaks_the_condition_fails_and_the_next_request_works(self):
        search = ["list", self.tree, "--sort", "CATEGORY-KEYWORD-SEARCH", "--mask", "4", "--json", "--keyword"]
        self.assertEqual(FAILED, subprocess.run([QRA, *search, "' or"], env=self.environment, capture_output=True,
                                                timeout=60).returncode)
        self.assertIn("IMG_2.png", self.stdout(*search, "IMG_2"))

    def test_engine_is_not_waited_for_without_a_bus(self):
        result = self.qra("list", self.tree, QRA_ENGINE="", PATH="/nowhere", QRA_LOG="warning")
        self.assertIn(b"IMG_2.png", result.stdout)
        self.assertNotIn(WAIT_FOR_ENGINE, result.stderr)

    def test_private_bus_leaves_nothing_behind(self):
        self.qra("list", self.tree)
        self.assertEqual([], list(self.temporary.iterdir()))

    def test_engine_is_not_waited_for_on_a_bus_without_one(self):
        result = subprocess.run([WITH_BUS, QRA, "list", self.tree],
                                env=dict(self.environment, QRA_ENGINE="", QRA_LOG="warning"), capture_output=True,
                                timeout=60)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertNotIn(WAIT_FOR_ENGINE, result.stderr)

    def test_private_bus_takes_the_place_of_a_system_bus_without_an_engine(self):
        started = self.directory / "engine started"
        engine = self.directory / "engine"
        engine.write_text(f'#!/bin/sh\ntouch "{started}"\nexec "{ENGINE}" "$@"\n')
        engine.chmod(0o755)
        result = subprocess.run([WITH_BUS, "env", f"QRA_ENGINE={engine}", QRA, "list", self.tree],
                                env=dict(self.environment, QRA_ENGINE=""), capture_output=True, timeout=60)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertTrue(started.exists())

    def test_interrupted_list_ends_cleanly(self):
        make_large_folder(self.tree / "Music")
        command = [QRA, "list", str(self.tree / "Music")]
        for options, sign in ([], r"\d+ of \d+ files"), (["--no-scan"], "attached"):
            for sent in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(options=options, sent=sent):
                    shutil.rmtree(self.directory / "data", ignore_errors=True)
                    with TerminalRun(command + options, self.environment) as run:
                        run.read_until(sign)
                        run.process.send_signal(sent)
                        self.assertEqual(FAILED, run.wait())
                    self.assertIn("interrupted", run.text)
                    self.assertEqual([], list(self.temporary.iterdir()))

    def test_private_bus_does_not_outlive_a_killed_tool(self):
        make_large_folder(self.tree / "Music")
        with TerminalRun([QRA, "list", str(self.tree / "Music")], self.environment) as run:
            run.read_until(r"\d+ of \d+ files")
            bus, = self.temporary.glob("qra-bus-*/socket")
            run.process.kill()
            run.wait()
        deadline = time.monotonic() + 60
        while is_listening(bus):
            self.assertLess(time.monotonic(), deadline)

    def test_engine_of_the_system_bus_is_used_where_there_is_one(self):
        script = ('"$0" list "$1" >&2 && gdbus call --system --dest org.freedesktop.DBus '
                  '--object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner com.morva.qra.engine')
        result = subprocess.run([WITH_BUS, "sh", "-c", script, QRA, self.tree], env=self.environment,
                                capture_output=True, timeout=60)
        self.assertEqual((0, b"(true,)\n"), (result.returncode, result.stdout), result.stderr)


class GridTest(ToolTest):
    def setUp(self):
        super().setUp()
        make_tree(self.tree)

    def test_grid_has_titles_sizes_and_dates(self):
        text = self.stdout("list", self.tree)
        self.assertIn(f"{self.tree}  3 folders, 3 pictures, 1 video, 1 song\n", text)
        for shown in ("Holiday", "IMG_10.png", "40x30", "16 kB", "0:02", "2021-05-0"):
            self.assertIn(shown, text)

    def test_grid_off_the_terminal_is_plain_and_within_its_width(self):
        for columns in ("40", "100", "200"):
            text = self.stdout("list", self.tree, COLUMNS=columns)
            self.assertNotIn("\033", text)
            self.assertLessEqual(max(map(len, text.splitlines()[1:])), int(columns))

    def test_pages_follow_rows_and_columns(self):
        self.assertNotIn("page", self.stdout("list", self.tree))
        text = self.stdout("list", self.tree, "--rows", "2", "--columns", "2")
        self.assertIn("page 3 of 3", text)
        self.assertLess(text.index(" Holiday"), text.index("page 2 of 3"))
        self.assertGreater(text.index(" clip.mp4"), text.index("page 2 of 3"))

    def test_offset_shows_only_the_pages_that_it_reaches(self):
        text = self.stdout("list", self.tree, "--rows", "2", "--columns", "2", "--offset", "5", "--limit", "1")
        self.assertNotIn("page 1 of 3", text)
        self.assertIn("clip.mp4", text)
        self.assertNotIn("blues.wav", text)

    def run_on_terminal(self, **environment):
        self.qra("scan", self.tree)
        with TerminalRun([QRA, "list", str(self.tree)], dict(self.environment, **environment)) as run:
            self.assertEqual(SUCCESS, run.wait(), run.text)
        self.assertIn("IMG_2.png", run.text)
        return re.sub(r"\r[^\n]*\r\033\[K", "", run.text)

    def test_colours_on_a_terminal_only_where_they_are_wanted(self):
        self.assertIn("\033[", self.run_on_terminal())
        self.assertNotIn("\033[", self.run_on_terminal(NO_COLOR="1"))
        self.assertNotIn("\033[", self.run_on_terminal(TERM="dumb"))

    def test_marks_beyond_ascii_only_where_the_locale_has_them(self):
        self.assertIn("♪", self.stdout("list", self.tree))
        self.assertTrue(self.stdout("list", self.tree, LC_ALL="C").isascii())

    def test_empty_folder_shows_its_up_folder(self):
        (self.tree / "empty").mkdir()
        self.assertIn("..", self.stdout("list", self.tree / "empty"))


class GetTest(ToolTest):
    def setUp(self):
        super().setUp()
        make_tree(self.tree)
        self.index = {tile.get("DISPLAY_NAME"): number for number, tile in enumerate(self.tiles(self.tree))}

    def get(self, name, *fields):
        return self.stdout("get", self.tree, str(self.index[name]), *fields)

    def test_values_come_one_on_a_line_in_the_order_asked(self):
        picture = self.tree / "IMG_10.png"
        self.assertEqual(f"40\n30\n{picture.stat().st_size}\n{int(picture.stat().st_mtime)}\nIMG_10.png\nfalse\n0\n",
                         self.get("IMG_10.png", "WIDTH", "HEIGHT", "SIZE", "MODIFIED_TIME", "DISPLAY_NAME", "IS_DRM",
                                  "FNUMBER"))

    def test_path_is_that_below_the_media_root(self):
        self.assertEqual(f"{self.media_path()}/IMG_2.png\n", self.get("IMG_2.png", "FILE_PATH"))

    def test_durations_are_milliseconds(self):
        self.assertEqual("2000\n", self.get("blues.wav", "DURATION"))

    def test_tiles_without_content_have_their_kind(self):
        self.assertEqual("13\n", self.stdout("get", self.tree, "0", "MEDIA_TYPE"))
        self.assert_fails(FAILED, "no value TITLE", "get", self.tree, "0", "TITLE")

    def test_json_has_typed_values(self):
        text = self.stdout("get", self.tree, str(self.index["IMG_10.png"]), "WIDTH", "IS_DRM", "TITLE", "--json")
        values = json.loads(text)
        self.assertEqual((40, False, str), (values["WIDTH"], values["IS_DRM"], type(values["TITLE"])))

    def test_picture_facts_have_their_types(self):
        shutil.copy(FIXTURES / "pictures" / "photo.jpg", self.tree / "Holiday" / "photo.jpg")
        fields = ["EXPOSURE_TIME", "FNUMBER", "ISO", "LATITUDE", "MODEL", "DATE_TAKEN", "IS_360"]
        self.assertEqual("photo.jpg\n", self.stdout("get", self.tree / "Holiday", "2", "DISPLAY_NAME"))
        self.assertEqual(["1/60", "2.8", "200", "37.5665", "Camera 7", "2021:05:06 10:20:30", "false"],
                         self.stdout("get", self.tree / "Holiday", "2", *fields).splitlines())
        self.assertEqual({"EXPOSURE_TIME": "1/60", "FNUMBER": 2.8, "ISO": 200, "LATITUDE": 37.5665,
                          "MODEL": "Camera 7", "DATE_TAKEN": "2021:05:06 10:20:30", "IS_360": False},
                         json.loads(self.stdout("get", self.tree / "Holiday", "2", *fields, "--json")))

    def test_field_that_is_not_there_fails_and_prints_nothing(self):
        self.assert_fails(FAILED, "no value NO_SUCH_FIELD", "get", self.tree, str(self.index["IMG_2.png"]), "WIDTH",
                          "NO_SUCH_FIELD")

    def test_index_beyond_the_list_fails(self):
        for index in ("9", "1000000", "-1"):
            self.assert_fails(FAILED, "there is no tile", "get", self.tree, index, "TITLE")


class OddNamesTest(ToolTest):
    NAMES = [b"it's \"quoted\".png", b"100%_sure.png", b"line\nfeed\ttab.png", b"caf\xe9 \xff.png",
             b"\033[31mred.png", "Größe 写真.png".encode(), b"-rf.png", b" blank .png", b"{}[a,b].png",
             b"x" * 251 + b".png", "photo\u202egpj.png".encode()]

    def test_every_name_is_listed_and_gives_its_bytes(self):
        for name in self.NAMES:
            png(os.path.join(os.fsencode(self.tree), name))
        prefix = os.fsencode(self.media_path()) + b"/"
        tiles = self.tiles(self.tree)
        self.assertEqual(1 + len(self.NAMES), len(tiles))
        found = set()
        for index in range(1, len(tiles)):
            path = self.qra("get", self.tree, str(index), "FILE_PATH").stdout
            self.assertTrue(path.startswith(prefix) and path.endswith(b"\n"))
            found.add(path[len(prefix):-1])
        self.assertEqual(set(self.NAMES), found)

    def test_no_name_reaches_the_terminal_raw(self):
        for name in self.NAMES:
            png(os.path.join(os.fsencode(self.tree), name))
        text = self.qra("list", self.tree).stdout.decode()
        self.assertFalse(re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f\u202a-\u202e]", text))
        self.assertIn(r"caf\xe9 \xff", text)

    def test_values_are_bytes_but_for_the_terminal(self):
        name = b"\033[31mred \xff.png"
        png(os.path.join(os.fsencode(self.tree), name))
        command = ["get", str(self.tree), "1", "DISPLAY_NAME"]
        self.assertEqual(name + b"\n", self.qra(*command).stdout)
        with TerminalRun([QRA, *command], self.environment) as run:
            self.assertEqual(SUCCESS, run.wait())
        self.assertIn(r"\x1b[31mred \xff.png", run.text)

    def test_folders_of_any_name_are_listed(self):
        for name in [b"it's", b"100%", b"a_b", b"line\nfeed", b"caf\xe9", b"{}", b"[a,b]", b"--json"]:
            with self.subTest(name):
                folder = os.path.join(os.fsencode(self.tree), name)
                os.mkdir(folder)
                png(os.path.join(folder, b"inside.png"))
                self.assertIn(b"inside.png", self.qra("list", "--json", "--", folder).stdout)
                shutil.rmtree(folder)

    def test_deep_paths_are_listed(self):
        folder = self.tree
        while len(str(folder)) < 3500:
            folder = folder / ("d" * 200)
        os.makedirs(folder)
        png(folder / "deep.png")
        self.assertEqual(["deep.png"], self.names(folder, "--mask", "4"))

    def test_names_that_differ_by_case_are_two_folders(self):
        for name in ("Same", "same"):
            (self.tree / name).mkdir()
            png(self.tree / name / f"in {name}.png")
        self.assertEqual(["in Same.png"], self.names(self.tree / "Same", "--mask", "4"))
        self.assertEqual(["in same.png"], self.names(self.tree / "same", "--mask", "4"))


class ExampleTest(ToolTest):
    def test_example_lists_a_folder(self):
        make_tree(self.tree)
        self.qra("attach", self.tree)
        result = subprocess.run([WITH_BUS, LIST_FOLDER, self.media_path()], env=self.environment, capture_output=True,
                                timeout=60)
        self.assertEqual(0, result.returncode, result.stderr)
        tiles = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual(["Holiday", "Music", "Recordings", "blues.wav", "clip.mp4", "IMG_2.png", "IMG_10.png"],
                         [tile["DISPLAY_NAME"] for tile in tiles[1:]])

    def test_example_fails_with_a_list_that_fails(self):
        result = subprocess.run([WITH_BUS, LIST_FOLDER, str(self.tree)], env=self.environment, capture_output=True,
                                timeout=60)
        self.assertEqual((1, b""), (result.returncode, result.stdout), result.stderr)

    def test_readme_shows_the_example_as_it_is(self):
        project = Path(__file__).resolve().parents[2]
        example = (project / "examples" / "list_folder.c").read_text()
        self.assertIn(f"```c\n{example}```\n", (project / "README.md").read_text())


if __name__ == "__main__":
    unittest.main()

// Writes the save-file fixtures with the reference serializer (BinaryFormatter) and reads save
// files back with it, printing the values in the same form as the *.expected.json beside them.
//
//   Generator.exe fixtures DIR   write every fixture and its expected values into DIR
//   Generator.exe dump FILE      deserialize FILE and print its values (exit 1 on failure)
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

public static class Generator
{
    static SerializedDictionary<string, bool> Dict(List<string> keys, List<bool> values)
    {
        var d = new SerializedDictionary<string, bool>();
        d.Keys = keys;
        d.Values = values;
        return d;
    }

    static SerializedGame Filled()
    {
        var map = new Dictionary<string, bool>();
        map["lotus"] = true;
        map["sunflower"] = false;
        map["moss"] = true;
        var hinted = new Dictionary<string, bool>();
        hinted["moss"] = true;
        var triggers = new Dictionary<string, bool>();
        triggers["insectHazard"] = true;
        triggers["waterHazard"] = false;
        triggers["hoe \"quoted\"\\path"] = true;

        var g = new SerializedGame();
        g.progress = 40;
        g.playerPosition = new SerializedVector(-0.0f, float.MaxValue, float.Epsilon);
        g.isPlayerUnderground = true;
        g.plantUnlocked = new SerializedDictionary<string, bool>(map);
        g.plantHinted = new SerializedDictionary<string, bool>(hinted);
        g.isTriggered = new SerializedDictionary<string, bool>(triggers);
        g.isTutorialHidden = true;
        g.musicParam = 0.75f;
        g.isGameFinished = true;
        g.serializationTime = -12.5f;
        g.version = 7;
        g.isValid = true;
        return g;
    }

    static SerializedGame EmptyLists()
    {
        var g = new SerializedGame();
        g.progress = 1;
        g.plantUnlocked = Dict(new List<string>(), new List<bool>());
        g.plantHinted = Dict(new List<string>(), new List<bool>());
        g.isTriggered = Dict(new List<string>(), new List<bool>());
        return g;
    }

    // One string object in several lists, a key twice in one list, and more values than keys.
    static SerializedGame SharedStrings()
    {
        string lotus = "lotus";
        string moss = "moss";
        var g = new SerializedGame();
        g.progress = 12;
        g.plantUnlocked = Dict(new List<string> { lotus, moss, lotus }, new List<bool> { true, true, false });
        g.plantHinted = Dict(new List<string> { lotus }, new List<bool> { true, false, true });
        g.isTriggered = Dict(new List<string> { moss, lotus }, new List<bool> { false, true });
        return g;
    }

    static SerializedGame SpareCapacity()
    {
        var keys = new List<string>(16);
        keys.Add("lotus");
        keys.Add("moss");
        keys.Add("fern");
        var values = new List<bool>(16);
        values.Add(true);
        values.Add(false);
        values.Add(true);
        var g = new SerializedGame();
        g.progress = 3;
        g.plantUnlocked = Dict(keys, values);
        // A list that grew by doubling and then lost entries: spare slots once held data.
        var grown = new List<string> { "a", "b", "c", "d", "e" };
        grown.RemoveAt(4);
        grown.RemoveAt(3);
        g.plantHinted = Dict(grown, new List<bool> { true, false, true, false, true });
        g.isTriggered = Dict(new List<string>(4), new List<bool>(4));
        return g;
    }

    static SerializedGame Chinese()
    {
        var map = new Dictionary<string, bool>();
        map["莲花"] = true;
        map["向日葵"] = false;
        map["蘑菇🍄"] = true;
        var g = new SerializedGame();
        g.progress = 25;
        g.playerPosition = new SerializedVector(12.25f, -3.5f, 0f);
        g.plantUnlocked = new SerializedDictionary<string, bool>(map);
        g.plantHinted = new SerializedDictionary<string, bool>(new Dictionary<string, bool>());
        g.isTriggered = Dict(new List<string> { "种子", "" }, new List<bool> { true, false });
        return g;
    }

    static void Write(string dir, string name, object root, SerializedGame expected)
    {
        using (var f = File.Create(Path.Combine(dir, name + ".save")))
            new BinaryFormatter().Serialize(f, root);
        string text = expected == null ? "{\"error\": true}\n" : Describe(expected);
        File.WriteAllText(Path.Combine(dir, name + ".expected.json"), text, new UTF8Encoding(false));
    }

    static int Fixtures(string dir)
    {
        Directory.CreateDirectory(dir);
        Write(dir, "default", new SerializedGame(), new SerializedGame());
        var filled = Filled();
        Write(dir, "filled", filled, filled);
        var empty = EmptyLists();
        Write(dir, "empty_lists", empty, empty);
        var shared = SharedStrings();
        Write(dir, "shared_strings", shared, shared);
        var spare = SpareCapacity();
        Write(dir, "spare_capacity", spare, spare);
        var chinese = Chinese();
        Write(dir, "chinese", chinese, chinese);
        var other = new CSSerializedObject();
        other.version = 2;
        Write(dir, "wrong_root_base_class", other, null);
        Write(dir, "wrong_root_vector", new SerializedVector(1, 2, 3), null);
        return 0;
    }

    static int Dump(string file)
    {
        try
        {
            object root;
            using (var f = File.OpenRead(file))
                root = new BinaryFormatter().Deserialize(f);
            var g = root as SerializedGame;
            if (g == null)
            {
                Console.Error.WriteLine("root is " + (root == null ? "null" : root.GetType().FullName));
                return 1;
            }
            Console.Write(Describe(g));
            return 0;
        }
        catch (Exception e)
        {
            Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
            return 1;
        }
    }

    // Floats are written as their bit patterns so that -0 and subnormals compare exactly.
    static string Bits(float f)
    {
        return "\"0x" + BitConverter.ToInt32(BitConverter.GetBytes(f), 0).ToString("X8") + "\"";
    }

    static string Str(string s)
    {
        var b = new StringBuilder("\"");
        foreach (char c in s)
        {
            if (c == '"' || c == '\\') b.Append('\\').Append(c);
            else if (c < 0x20 || c > 0x7e) b.Append("\\u").Append(((int)c).ToString("x4"));
            else b.Append(c);
        }
        return b.Append('"').ToString();
    }

    static string List<T>(List<T> list, Func<T, string> item)
    {
        if (list == null) return "null";
        var parts = new List<string>();
        foreach (var v in list) parts.Add(item(v));
        return "[" + string.Join(", ", parts.ToArray()) + "]";
    }

    static string Dictionary(SerializedDictionary<string, bool> d)
    {
        return "{\"Keys\": " + List(d.Keys, Str) + ", \"Values\": " +
               List(d.Values, v => v ? "true" : "false") + "}";
    }

    static string Describe(SerializedGame g)
    {
        var b = new StringBuilder("{\n");
        b.Append("  \"progress\": ").Append(g.progress).Append(",\n");
        b.Append("  \"playerPosition\": {\"x\": ").Append(Bits(g.playerPosition.x))
         .Append(", \"y\": ").Append(Bits(g.playerPosition.y))
         .Append(", \"z\": ").Append(Bits(g.playerPosition.z)).Append("},\n");
        b.Append("  \"isPlayerUnderground\": ").Append(g.isPlayerUnderground ? "true" : "false").Append(",\n");
        b.Append("  \"plantUnlocked\": ").Append(Dictionary(g.plantUnlocked)).Append(",\n");
        b.Append("  \"plantHinted\": ").Append(Dictionary(g.plantHinted)).Append(",\n");
        b.Append("  \"isTriggered\": ").Append(Dictionary(g.isTriggered)).Append(",\n");
        b.Append("  \"isTutorialHidden\": ").Append(g.isTutorialHidden ? "true" : "false").Append(",\n");
        b.Append("  \"musicParam\": ").Append(Bits(g.musicParam)).Append(",\n");
        b.Append("  \"isGameFinished\": ").Append(g.isGameFinished ? "true" : "false").Append(",\n");
        b.Append("  \"serializationTime\": ").Append(Bits(g.serializationTime)).Append(",\n");
        b.Append("  \"version\": ").Append(g.version).Append(",\n");
        b.Append("  \"isValid\": ").Append(g.isValid ? "true" : "false").Append("\n}\n");
        return b.ToString();
    }

    public static int Main(string[] args)
    {
        if (args.Length == 2 && args[0] == "fixtures") return Fixtures(args[1]);
        if (args.Length == 2 && args[0] == "dump") return Dump(args[1]);
        Console.Error.WriteLine("usage: Generator.exe fixtures DIR | dump FILE");
        return 2;
    }
}
